-- The file procedures of a system database on a data server. The server's UDR module rendo_udr
-- carries them out on the server's own disk, confined to the data roots of its config file
-- (/etc/rendo/file-roots.conf); the module must be installed where the engine loads UDR modules
-- before this script runs (scripts/firebird-server.sh does both). Stand-alone work uses the local
-- file system and never calls them.
--
-- WBOOL: 1 done or exists, 0 not; -1 refused (outside the roots, "..", a symlink leading out,
-- not absolute), -2 no data root on the server, -3 the system refused, -4 unknown mode or no path.

SET TERM ^ ;

-- FEXIST, FCOPY (FILEPATH1 to FILEPATH2, replacing a file there), FDEL.
CREATE OR ALTER PROCEDURE FILEOPERATION (
    "MODE"     VARCHAR(10),
    FILEPATH1  VARCHAR(500),
    FILEPATH2  VARCHAR(500))
RETURNS (WBOOL INTEGER)
EXTERNAL NAME 'rendo_udr!fileoperation' ENGINE UDR^

-- DEXIST, MKDIR (one level), RMDIR (an empty folder only).
CREATE OR ALTER PROCEDURE DIRECTORYTEST (
    "MODE"     VARCHAR(10),
    FILEPATH1  VARCHAR(500))
RETURNS (WBOOL INTEGER)
EXTERNAL NAME 'rendo_udr!directorytest' ENGINE UDR^

-- A path is its own short name on the server; "." and doubled "/" are dropped.
CREATE OR ALTER PROCEDURE LONGTOSHORTFILENAME (LONGNAME VARCHAR(500))
RETURNS (SHORTNAME VARCHAR(500))
EXTERNAL NAME 'rendo_udr!longtoshortfilename' ENGINE UDR^

SET TERM ; ^

-- They act with the server's rights: the package's database user alone may call them (the module
-- refuses anyone else as well, see /etc/rendo/file-callers.conf).
GRANT EXECUTE ON PROCEDURE FILEOPERATION TO USER ORVANE;
GRANT EXECUTE ON PROCEDURE DIRECTORYTEST TO USER ORVANE;
GRANT EXECUTE ON PROCEDURE LONGTOSHORTFILENAME TO USER ORVANE;

COMMIT;
