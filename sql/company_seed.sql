-- Rows a new company database starts with: the basic settings row, the data version 13.0.0 and
-- the head office. Tests and the demo change them to their needs.

INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, NENDO, KISHU, KIMATU, KAISI, SIME, KAISINO)
    VALUES (1, 1, 1, 1, DATE '2024-04-01', DATE '2025-03-31', DATE '2024-04-01', 99, 4);

INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, 13, 0, 0);

INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES (' ', '本店', 0);

COMMIT;
