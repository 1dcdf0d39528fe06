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
CREATE OR REPLACE FUNCTION prStockQuery(loca_code varchar, asof date, withzero boolean)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM spstock;
    INSERT INTO spstock (loca_code, item_code, item_name, qty, asof)
    SELECT s.loca_code, s.item_code, i.item_name, s.qty, prStockQuery.asof
      FROM stock s JOIN item i ON i.item_code = s.item_code
     WHERE s.loca_code = prStockQuery.loca_code
       AND (prStockQuery.withzero OR s.qty <> 0);
END $$;
