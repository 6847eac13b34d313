-- The version rows of the upgrades that added the optional columns: the system database is then
-- at 13.0.0. Run after system_optional_columns.sql.

INSERT INTO VERSION (MAJOR, MINOR1, MINOR2, UPDATED) VALUES (11, 0, 1, CURRENT_TIMESTAMP);
INSERT INTO VERSION (MAJOR, MINOR1, MINOR2, UPDATED) VALUES (12, 0, 0, CURRENT_TIMESTAMP);
INSERT INTO VERSION (MAJOR, MINOR1, MINOR2, UPDATED) VALUES (13, 0, 0, CURRENT_TIMESTAMP);

COMMIT;
