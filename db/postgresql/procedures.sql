-- Stored procedures of the demo, as PostgreSQL functions. Parameter names
-- carry no "@"; function names fold to lower case, so callers may spell them
-- in any case. Bodies are dollar-quoted.

-- Month-end closing: one mondendline row per stock row (item and warehouse)
-- with the quantity at the previous closing, what approved purchase orders
-- brought in and approved sales orders took out since then, up to and
-- including the day of enddate. end_code is the closing date as YYYYMMDD;
-- running it again for the same date replaces that closing.
CREATE OR REPLACE FUNCTION prMonCalc(enddate timestamp) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_code varchar(20) := to_char(enddate, 'YYYYMMDD');
    v_from timestamp;
    v_to timestamp := date_trunc('day', enddate) + interval '1 day';
    v_prev varchar(20);
BEGIN
    SELECT max(m.end_code) INTO v_prev FROM mondendline m WHERE m.end_code < v_code;
    SELECT date_trunc('day', max(m.mondate)) + interval '1 day' INTO v_from
      FROM mondendline m WHERE m.end_code = v_prev;
    DELETE FROM mondendline m WHERE m.end_code = v_code;
    INSERT INTO mondendline (end_code, line, mondate, item_code, loca_code,
                             beginqty, inqty, outqty, endqty)
    SELECT v_code, row_number() OVER (ORDER BY k.item_code, k.loca_code),
           date_trunc('day', enddate), k.item_code, k.loca_code,
           k.beginqty, k.inqty, k.outqty, k.beginqty + k.inqty - k.outqty
      FROM (SELECT s.item_code, s.loca_code,
                   coalesce((SELECT e.endqty FROM mondendline e
                              WHERE e.end_code = v_prev AND e.item_code = s.item_code
                                AND e.loca_code = s.loca_code), 0) AS beginqty,
                   coalesce((SELECT sum(d.qty) FROM podetail d
                               JOIN pomaster p ON p.po_no = d.po_no
                              WHERE d.item_code = s.item_code AND p.loca_code = s.loca_code
                                AND p.status IN ('OP', 'FP')
                                AND (v_from IS NULL OR p.podate >= v_from)
                                AND p.podate < v_to), 0) AS inqty,
                   coalesce((SELECT sum(d.qty) FROM sodetail d
                               JOIN somaster o ON o.so_no = d.so_no
                              WHERE d.item_code = s.item_code AND o.loca_code = s.loca_code
                                AND o.status IN ('OP', 'FP')
                                AND (v_from IS NULL OR o.sodate >= v_from)
                                AND o.sodate < v_to), 0) AS outqty
              FROM stock s) k;
END
$$;

-- Stock initialisation of one warehouse: a zero stock row for every item
-- that has none there. Only the first call for a warehouse does anything;
-- initcount counts the calls. Returns 1 when it initialised, -1 when the
-- warehouse had been initialised already, 0 for an unknown warehouse.
CREATE OR REPLACE FUNCTION iniistock(loca_code varchar) RETURNS integer
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
    v_count integer;
BEGIN
    SELECT coalesce(l.initcount, 0) INTO v_count FROM loca l
     WHERE l.loca_code = iniistock.loca_code;
    IF NOT FOUND THEN
        RETURN 0;
    END IF;
    IF v_count = 0 THEN
        INSERT INTO stock (item_code, loca_code, qty)
        SELECT i.item_code, iniistock.loca_code, 0 FROM item i
         WHERE NOT EXISTS (SELECT 1 FROM stock s
                            WHERE s.item_code = i.item_code
                              AND s.loca_code = iniistock.loca_code);
    END IF;
    UPDATE loca l SET initcount = v_count + 1,
                      initdate = CASE WHEN v_count = 0 THEN localtimestamp(0) ELSE l.initdate END
     WHERE l.loca_code = iniistock.loca_code;
    RETURN CASE WHEN v_count = 0 THEN 1 ELSE -1 END;
END
$$;

-- Bill-of-materials explosion of one item: every component below it, level
-- by level, depth first in BOM line order, with the quantity per parent and
-- the total quantity per one item. The rows also replace the contents of
-- bomexplode, which the report screens read after running it.
CREATE OR REPLACE FUNCTION PrGetChItem(item_code varchar)
RETURNS TABLE (seq integer, lvl integer, root_code varchar, cprn_code varchar,
               citem_code varchar, item_name varchar, unit varchar, qty numeric,
               totqty numeric)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    DELETE FROM bomexplode;
    INSERT INTO bomexplode (seq, root_code, lvl, cprn_code, citem_code, item_name, unit,
                            qty, totqty)
    WITH RECURSIVE x (lvl, cprn_code, citem_code, qty, totqty, path) AS (
        SELECT 1, b.cprn_code, b.citem_code, CAST(b.qty AS numeric), CAST(b.qty AS numeric),
               lpad(CAST(coalesce(b.line, 0) AS text), 4, '0') || b.citem_code
          FROM bom b
         WHERE b.cprn_code = prgetchitem.item_code
        UNION ALL
        SELECT x.lvl + 1, b.cprn_code, b.citem_code, CAST(b.qty AS numeric), x.totqty * b.qty,
               x.path || '/' || lpad(CAST(coalesce(b.line, 0) AS text), 4, '0') || b.citem_code
          FROM x
          JOIN bom b ON b.cprn_code = x.citem_code
         WHERE x.lvl < 10)
    SELECT row_number() OVER (ORDER BY x.path), prgetchitem.item_code, x.lvl, x.cprn_code,
           x.citem_code, i.item_name, i.unit, x.qty, x.totqty
      FROM x
      LEFT JOIN item i ON i.item_code = x.citem_code;
    RETURN QUERY
    SELECT e.seq, e.lvl, CAST(e.root_code AS varchar), CAST(e.cprn_code AS varchar),
           CAST(e.citem_code AS varchar), CAST(e.item_name AS varchar), CAST(e.unit AS varchar),
           CAST(e.qty AS numeric), CAST(e.totqty AS numeric)
      FROM bomexplode e
     ORDER BY e.seq;
END
$$;
