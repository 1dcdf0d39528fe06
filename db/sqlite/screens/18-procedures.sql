-- Result table and procedure of the stock list by warehouse.
CREATE TABLE spstock (
    loca_code varchar(20),
    item_code varchar(20),
    item_name varchar(40),
    qty numeric(12, 2),
    asof date
);

-- The list as it stands after a run for the finished-goods warehouse.
INSERT INTO spstock (loca_code, item_code, item_name, qty, asof)
SELECT s.loca_code, s.item_code, i.item_name, s.qty, '2024-01-31'
  FROM stock s JOIN item i ON i.item_code = s.item_code
 WHERE s.loca_code = 'A01' AND s.qty <> 0;

-- The stock rows of one warehouse as of a date, zero quantities only when
-- asked for; they replace the contents of spstock.
INSERT INTO sysproc (name, params, body) VALUES ('prStockQuery',
'loca_code varchar(20), asof date, withzero boolean',
'delete from spstock;
insert into spstock (loca_code, item_code, item_name, qty, asof)
select s.loca_code, s.item_code, i.item_name, s.qty, :asof
  from stock s join item i on i.item_code = s.item_code
 where s.loca_code = :loca_code and (:withzero or s.qty <> 0)');
