-- Stored procedures of the demo for SQLite, one sysproc row each (see the
-- table in schema.sql). The same work as the PostgreSQL functions: keep the
-- two in step.

-- Month-end closing: one mondendline row per stock row (item and warehouse)
-- with the quantity at the previous closing, what approved purchase orders
-- brought in and approved sales orders took out since then, up to and
-- including the day of enddate. end_code is the closing date as YYYYMMDD;
-- running it again for the same date replaces that closing. SQLite keeps
-- numeric columns as binary floats (0.1 + 0.2 is not 0.3), so every quantity
-- is rounded to its column's scale, as PostgreSQL stores it.
INSERT INTO sysproc (name, params, body) VALUES ('prMonCalc', 'enddate datetime',
'delete from mondendline where end_code = strftime(''%Y%m%d'', :enddate);
insert into mondendline (end_code, line, mondate, item_code, loca_code,
                         beginqty, inqty, outqty, endqty)
select strftime(''%Y%m%d'', :enddate),
       row_number() over (order by k.item_code, k.loca_code),
       datetime(date(:enddate)), k.item_code, k.loca_code,
       k.beginqty, k.inqty, k.outqty, round(k.beginqty + k.inqty - k.outqty, 2)
  from (select s.item_code, s.loca_code,
               round(coalesce((select e.endqty from mondendline e
                          where e.item_code = s.item_code and e.loca_code = s.loca_code
                            and e.end_code = (select max(p.end_code) from mondendline p
                                               where p.end_code < strftime(''%Y%m%d'', :enddate))),
                        0), 2) as beginqty,
               round(coalesce((select sum(d.qty) from podetail d
                           join pomaster m on m.po_no = d.po_no
                          where d.item_code = s.item_code and m.loca_code = s.loca_code
                            and m.status in (''OP'', ''FP'')
                            and date(m.podate) > coalesce((select date(max(p.mondate)) from mondendline p
                                                           where p.end_code < strftime(''%Y%m%d'', :enddate)),
                                                          ''0000-00-00'')
                            and date(m.podate) <= date(:enddate)),
                        0), 2) as inqty,
               round(coalesce((select sum(d.qty) from sodetail d
                           join somaster o on o.so_no = d.so_no
                          where d.item_code = s.item_code and o.loca_code = s.loca_code
                            and o.status in (''OP'', ''FP'')
                            and date(o.sodate) > coalesce((select date(max(p.mondate)) from mondendline p
                                                           where p.end_code < strftime(''%Y%m%d'', :enddate)),
                                                          ''0000-00-00'')
                            and date(o.sodate) <= date(:enddate)),
                        0), 2) as outqty
          from stock s) k');

-- Stock initialisation of one warehouse: a zero stock row for every item
-- that has none there. Only the first call for a warehouse does anything;
-- initcount counts the calls. Gives 1 when it initialised, -1 when the
-- warehouse had been initialised already, 0 for an unknown warehouse.
INSERT INTO sysproc (name, params, body) VALUES ('iniistock', 'loca_code varchar(20)',
'insert into stock (item_code, loca_code, qty)
select i.item_code, l.loca_code, 0
  from item i
  join loca l on l.loca_code = :loca_code
 where coalesce(l.initcount, 0) = 0
   and not exists (select 1 from stock s
                    where s.item_code = i.item_code and s.loca_code = l.loca_code);
update loca
   set initdate = case when coalesce(initcount, 0) = 0 then datetime(''now'', ''localtime'')
                       else initdate end,
       initcount = coalesce(initcount, 0) + 1
 where loca_code = :loca_code;
select coalesce((select case when initcount = 1 then 1 else -1 end
                   from loca where loca_code = :loca_code), 0) as return_value');

-- Bill-of-materials explosion of one item: every component below it, level
-- by level, depth first in BOM line order, with the quantity per parent and
-- the total quantity per one item. The rows also replace the contents of
-- bomexplode, which the report screens read after running it. Quantities
-- multiply unrounded and are stored at their columns' three decimals, as a
-- numeric column rounds them.
INSERT INTO sysproc (name, params, body) VALUES ('PrGetChItem', 'item_code varchar(20)',
'delete from bomexplode;
insert into bomexplode (seq, root_code, lvl, cprn_code, citem_code, item_name, unit,
                        qty, totqty)
with recursive x (lvl, cprn_code, citem_code, qty, totqty, path) as (
    select 1, b.cprn_code, b.citem_code, b.qty, b.qty,
           substr(''0000'' || coalesce(b.line, 0), -4) || b.citem_code
      from bom b
     where b.cprn_code = :item_code
    union all
    select x.lvl + 1, b.cprn_code, b.citem_code, b.qty, x.totqty * b.qty,
           x.path || ''/'' || substr(''0000'' || coalesce(b.line, 0), -4) || b.citem_code
      from x
      join bom b on b.cprn_code = x.citem_code
     where x.lvl < 10)
select row_number() over (order by x.path), :item_code, x.lvl, x.cprn_code, x.citem_code,
       i.item_name, i.unit, round(x.qty, 3), round(x.totqty, 3)
  from x
  left join item i on i.item_code = x.citem_code;
select seq, lvl, root_code, cprn_code, citem_code, item_name, unit, qty, totqty
  from bomexplode
 order by seq');
