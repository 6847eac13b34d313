-- System database: operators and logon, the operators' settings, system information, versions,
-- eras, the data lists, search conditions and data places.
-- Run against a database created with DEFAULT CHARACTER SET SJIS_0208 (dialect 3).
-- Columns that only newer system databases have are added by system_optional_columns.sql.

-- Job levels; LEVELNO 9 is the administrator level.
CREATE TABLE LEVELNAME (
    LEVELNO  INTEGER NOT NULL,
    NAME     VARCHAR(20) DEFAULT '',
    CONSTRAINT PK_LEVELNAME PRIMARY KEY (LEVELNO)
);

-- Operators of a group. PASWORD holds "sha256$<salt>$<digest>" (see the trigger below), never the
-- clear text.
CREATE TABLE OPERATOR (
    GROUPID   INTEGER NOT NULL,
    OPCODE    INTEGER NOT NULL,
    OPNAME    VARCHAR(20) DEFAULT '',
    JOBLEVEL  INTEGER DEFAULT 0 NOT NULL,
    PASWORD   VARCHAR(120) DEFAULT '',
    DATAPAS   VARCHAR(20) DEFAULT '',
    JIMUSHO   SMALLINT DEFAULT 0,
    OKINIIRI  SMALLINT DEFAULT 0,
    KANSA     SMALLINT DEFAULT 0,
    CONSTRAINT PK_OPERATOR PRIMARY KEY (GROUPID, OPCODE)
);

-- Operators currently logged on; OPCODE is GROUPID * 10000 + the operator's code.
CREATE TABLE LOGONUSERLIST (
    OPCODE      INTEGER NOT NULL,
    GROUPID     INTEGER,
    LOGINCODE   INTEGER,
    PCNAME      VARCHAR(64) DEFAULT '',
    APPVERSION  INTEGER DEFAULT 0,
    LOGONTIME   TIMESTAMP,
    CONSTRAINT PK_LOGONUSERLIST PRIMARY KEY (OPCODE)
);

-- One row of screen and work settings per operator (OPCODE as in LOGONUSERLIST).
-- DataDir is the operator's last-used data folder. Colours are Windows RGB values.
CREATE TABLE SYSDEF (
    OPCODE               INTEGER NOT NULL,
    DataDir              VARCHAR(255) DEFAULT '',
    PrinterName          VARCHAR(255) DEFAULT '',
    MFLeft               INTEGER DEFAULT 0,
    MFTop                INTEGER DEFAULT 0,
    MFWidth              INTEGER DEFAULT 0,
    MFHeight             INTEGER DEFAULT 0,
    LastMenu             INTEGER DEFAULT 0,
    FontName             VARCHAR(64) DEFAULT '',
    FontSize             INTEGER DEFAULT 0,
    FontStyle            INTEGER DEFAULT 0,
    FontColor            INTEGER DEFAULT 0,
    GridFontName         VARCHAR(64) DEFAULT '',
    GridFontSize         INTEGER DEFAULT 0,
    GridRowHeight        INTEGER DEFAULT 0,
    ColHeaderColor       INTEGER DEFAULT 0,
    ColHeaderGradColor1  INTEGER DEFAULT 0,
    ColHeaderGradColor2  INTEGER DEFAULT 0,
    ClientColor          INTEGER DEFAULT 0,
    ClientColor1         INTEGER DEFAULT 0,
    ClientColor2         INTEGER DEFAULT 0,
    TotalColor           INTEGER DEFAULT 0,
    ActiveColor          INTEGER DEFAULT 0,
    NetColor1            INTEGER DEFAULT 0,
    NetColor2            INTEGER DEFAULT 0,
    PLineColor1          INTEGER DEFAULT 0,
    PLineColor2          INTEGER DEFAULT 0,
    DICSWITCH            SMALLINT DEFAULT 0,
    DicTekAuto           SMALLINT DEFAULT 0,
    DicTorAuto           SMALLINT DEFAULT 0,
    ShowDataSentaku      SMALLINT DEFAULT 0,
    ZenkaiDrive          VARCHAR(255) DEFAULT '',
    UserPrint            SMALLINT DEFAULT 0,
    SwkTotal             SMALLINT DEFAULT 0,
    SwkLine              SMALLINT DEFAULT 0,
    KingakuPlus          SMALLINT DEFAULT 0,
    ZeroPrint            SMALLINT DEFAULT 0,
    SankakuPlus          SMALLINT DEFAULT 0,
    TEK_AUTOUP           SMALLINT DEFAULT 0,
    TOR_AUTOUP           SMALLINT DEFAULT 0,
    Reserve1             INTEGER DEFAULT 0,
    Reserve2             INTEGER DEFAULT 0,
    Reserve3             INTEGER DEFAULT 0,
    Reserve4             INTEGER DEFAULT 0,
    Reserve5             INTEGER DEFAULT 0,
    SSTR                 BLOB SUB_TYPE 1,
    CONSTRAINT PK_SYSDEF PRIMARY KEY (OPCODE)
);

-- Typed named values per operator (OPCODE) or per group (GROUPID * 10000 + 9999).
-- STYPE: 文字, 論理, 日付, 整数, 金額.
CREATE TABLE SYSREG (
    OPCODE  INTEGER NOT NULL,
    SCODE   VARCHAR(60) NOT NULL,
    STYPE   VARCHAR(10) DEFAULT '',
    STEXT   VARCHAR(1000) DEFAULT '',
    CONSTRAINT PK_SYSREG PRIMARY KEY (OPCODE, SCODE)
);

-- System-wide information rows: REC 10 office (SSTR lines NAME=, JYUSHO=, TEL=),
-- REC 20 RESERVE1 = 1: data selection not restricted per operator.
CREATE TABLE SYSTEMINI (
    REC       INTEGER NOT NULL,
    RESERVE1  INTEGER DEFAULT 0,
    RESERVE2  INTEGER DEFAULT 0,
    RESERVE3  INTEGER DEFAULT 0,
    RESERVE4  INTEGER DEFAULT 0,
    RESERVE5  INTEGER DEFAULT 0,
    SSTR      BLOB SUB_TYPE 1,
    CONSTRAINT PK_SYSTEMINI PRIMARY KEY (REC)
);

-- Version history of the system database; the highest row is the current version.
CREATE TABLE VERSION (
    MAJOR     INTEGER NOT NULL,
    MINOR1    INTEGER NOT NULL,
    MINOR2    INTEGER NOT NULL,
    UPDATED   TIMESTAMP,
    CONSTRAINT PK_VERSION PRIMARY KEY (MAJOR, MINOR1, MINOR2)
);

-- Japanese eras: name, one-letter sign, first day, Western year of the era's first year.
CREATE TABLE GENGO (
    GNAME       VARCHAR(10) NOT NULL,
    GSIGN       VARCHAR(2) DEFAULT '',
    STARTDATE   DATE NOT NULL,
    YEAROFFSET  INTEGER NOT NULL,
    CONSTRAINT PK_GENGO PRIMARY KEY (GNAME)
);

-- The data list of the standard data place. PASNAME is the registered folder; ENTTEXT '' marks a
-- blank slot. GASSAN: 0 ordinary, 1 merged, 2 merged head/branch, 10 distributed-input child.
CREATE TABLE DATALIST (
    GROUPID      INTEGER NOT NULL,
    REC          INTEGER NOT NULL,
    DATACODE     VARCHAR(20) DEFAULT '',
    ENTTEXT      VARCHAR(40) DEFAULT '' NOT NULL,
    SHOUGOU      VARCHAR(60) DEFAULT '',
    NENDO        INTEGER DEFAULT 0,
    KISHU        DATE,
    KIMATU       DATE,
    NETDRIVE     INTEGER DEFAULT 0,
    PASNAME      VARCHAR(255) DEFAULT '',
    DATATYPE     INTEGER DEFAULT 0,
    CODETYPE     INTEGER DEFAULT 0,
    DATALOCK     INTEGER DEFAULT 0,
    KYOYULOCK    INTEGER DEFAULT 0,
    TANTOU       INTEGER DEFAULT 0,
    VER_MAJOR    INTEGER DEFAULT 0,
    VER_MINOR1   INTEGER DEFAULT 0,
    VER_MINOR2   INTEGER DEFAULT 0,
    VER_TEXT     VARCHAR(40) DEFAULT '',
    UPDATE_LOCK  INTEGER DEFAULT 0,
    GASSAN       SMALLINT DEFAULT 0,
    DATA_STATUS  SMALLINT DEFAULT 0,
    YOBI1        VARCHAR(255) DEFAULT '',
    YOBI2        VARCHAR(255) DEFAULT '',
    YOBI3        VARCHAR(255) DEFAULT '',
    CONSTRAINT PK_DATALIST PRIMARY KEY (GROUPID, REC)
);

-- The data lists of further data places (client/server), one list per DATAPLACEREC.
CREATE TABLE DATALIST_EX (
    GROUPID      INTEGER NOT NULL,
    DATAPLACEREC INTEGER NOT NULL,
    REC          INTEGER NOT NULL,
    DATACODE     VARCHAR(20) DEFAULT '',
    ENTTEXT      VARCHAR(40) DEFAULT '' NOT NULL,
    SHOUGOU      VARCHAR(60) DEFAULT '',
    NENDO        INTEGER DEFAULT 0,
    KISHU        DATE,
    KIMATU       DATE,
    NETDRIVE     INTEGER DEFAULT 0,
    PASNAME      VARCHAR(255) DEFAULT '',
    DATATYPE     INTEGER DEFAULT 0,
    CODETYPE     INTEGER DEFAULT 0,
    DATALOCK     INTEGER DEFAULT 0,
    KYOYULOCK    INTEGER DEFAULT 0,
    TANTOU       INTEGER DEFAULT 0,
    VER_MAJOR    INTEGER DEFAULT 0,
    VER_MINOR1   INTEGER DEFAULT 0,
    VER_MINOR2   INTEGER DEFAULT 0,
    VER_TEXT     VARCHAR(40) DEFAULT '',
    UPDATE_LOCK  INTEGER DEFAULT 0,
    GASSAN       SMALLINT DEFAULT 0,
    DATA_STATUS  SMALLINT DEFAULT 0,
    YOBI1        VARCHAR(255) DEFAULT '',
    YOBI2        VARCHAR(255) DEFAULT '',
    YOBI3        VARCHAR(255) DEFAULT '',
    CONSTRAINT PK_DATALIST_EX PRIMARY KEY (GROUPID, DATAPLACEREC, REC)
);

-- Child rows (distributed-input data) of a parent row REC.
CREATE TABLE CHILD_DATALIST (
    GROUPID      INTEGER NOT NULL,
    REC          INTEGER NOT NULL,
    ROWNO        INTEGER NOT NULL,
    DATACODE     VARCHAR(20) DEFAULT '',
    ENTTEXT      VARCHAR(40) DEFAULT '' NOT NULL,
    SHOUGOU      VARCHAR(60) DEFAULT '',
    NENDO        INTEGER DEFAULT 0,
    KISHU        DATE,
    KIMATU       DATE,
    NETDRIVE     INTEGER DEFAULT 0,
    PASNAME      VARCHAR(255) DEFAULT '',
    DATATYPE     INTEGER DEFAULT 0,
    CODETYPE     INTEGER DEFAULT 0,
    DATALOCK     INTEGER DEFAULT 0,
    KYOYULOCK    INTEGER DEFAULT 0,
    TANTOU       INTEGER DEFAULT 0,
    VER_MAJOR    INTEGER DEFAULT 0,
    VER_MINOR1   INTEGER DEFAULT 0,
    VER_MINOR2   INTEGER DEFAULT 0,
    VER_TEXT     VARCHAR(40) DEFAULT '',
    UPDATE_LOCK  INTEGER DEFAULT 0,
    GASSAN       SMALLINT DEFAULT 10,
    DATA_STATUS  SMALLINT DEFAULT 0,
    YOBI1        VARCHAR(255) DEFAULT '',
    YOBI2        VARCHAR(255) DEFAULT '',
    YOBI3        VARCHAR(255) DEFAULT '',
    CONSTRAINT PK_CHILD_DATALIST PRIMARY KEY (GROUPID, REC, ROWNO)
);

-- Data kept on a shared server drive, and its child rows.
CREATE TABLE SERVERDATALIST (
    GROUPID      INTEGER NOT NULL,
    DRIVELETTER  VARCHAR(255) NOT NULL,
    REC          INTEGER NOT NULL,
    DATACODE     VARCHAR(20) DEFAULT '',
    ENTTEXT      VARCHAR(40) DEFAULT '' NOT NULL,
    SHOUGOU      VARCHAR(60) DEFAULT '',
    NENDO        INTEGER DEFAULT 0,
    KISHU        DATE,
    KIMATU       DATE,
    NETDRIVE     INTEGER DEFAULT 0,
    PASNAME      VARCHAR(255) DEFAULT '',
    DATATYPE     INTEGER DEFAULT 0,
    CODETYPE     INTEGER DEFAULT 0,
    DATALOCK     INTEGER DEFAULT 0,
    KYOYULOCK    INTEGER DEFAULT 0,
    TANTOU       INTEGER DEFAULT 0,
    VER_MAJOR    INTEGER DEFAULT 0,
    VER_MINOR1   INTEGER DEFAULT 0,
    VER_MINOR2   INTEGER DEFAULT 0,
    VER_TEXT     VARCHAR(40) DEFAULT '',
    UPDATE_LOCK  INTEGER DEFAULT 0,
    GASSAN       SMALLINT DEFAULT 0,
    DATA_STATUS  SMALLINT DEFAULT 0,
    YOBI1        VARCHAR(255) DEFAULT '',
    YOBI2        VARCHAR(255) DEFAULT '',
    YOBI3        VARCHAR(255) DEFAULT '',
    CONSTRAINT PK_SERVERDATALIST PRIMARY KEY (GROUPID, DRIVELETTER, REC)
);

CREATE TABLE CHILD_SERVERDATALIST (
    GROUPID      INTEGER NOT NULL,
    DRIVELETTER  VARCHAR(255) NOT NULL,
    REC          INTEGER NOT NULL,
    ROWNO        INTEGER NOT NULL,
    DATACODE     VARCHAR(20) DEFAULT '',
    ENTTEXT      VARCHAR(40) DEFAULT '' NOT NULL,
    SHOUGOU      VARCHAR(60) DEFAULT '',
    NENDO        INTEGER DEFAULT 0,
    KISHU        DATE,
    KIMATU       DATE,
    NETDRIVE     INTEGER DEFAULT 0,
    PASNAME      VARCHAR(255) DEFAULT '',
    DATATYPE     INTEGER DEFAULT 0,
    CODETYPE     INTEGER DEFAULT 0,
    DATALOCK     INTEGER DEFAULT 0,
    KYOYULOCK    INTEGER DEFAULT 0,
    TANTOU       INTEGER DEFAULT 0,
    VER_MAJOR    INTEGER DEFAULT 0,
    VER_MINOR1   INTEGER DEFAULT 0,
    VER_MINOR2   INTEGER DEFAULT 0,
    VER_TEXT     VARCHAR(40) DEFAULT '',
    UPDATE_LOCK  INTEGER DEFAULT 0,
    GASSAN       SMALLINT DEFAULT 10,
    DATA_STATUS  SMALLINT DEFAULT 0,
    YOBI1        VARCHAR(255) DEFAULT '',
    YOBI2        VARCHAR(255) DEFAULT '',
    YOBI3        VARCHAR(255) DEFAULT '',
    CONSTRAINT PK_CHILD_SERVERDATALIST PRIMARY KEY (GROUPID, DRIVELETTER, REC, ROWNO)
);

-- Search conditions of the data selection, per operator and list type. SORTCOL is coded.
CREATE TABLE KENSAKUJYOKEN (
    OPCODE      INTEGER NOT NULL,
    LISTTYPE    INTEGER NOT NULL,
    JYOKENUSE   INTEGER DEFAULT 0,
    DATATYPE    INTEGER DEFAULT 0,
    CODETYPE    INTEGER DEFAULT 0,
    DATACODE    VARCHAR(20) DEFAULT '',
    DATANAME    VARCHAR(40) DEFAULT '',
    TANTO       INTEGER DEFAULT 0,
    DATAVER     VARCHAR(20) DEFAULT '',
    SEIHINNAME  VARCHAR(100) DEFAULT '',
    SORTCOL     INTEGER DEFAULT 0,
    SORTTYPE    INTEGER DEFAULT 0,
    CONSTRAINT PK_KENSAKUJYOKEN PRIMARY KEY (OPCODE, LISTTYPE)
);

-- Data places 0-99 on the data server; NAME '' is a free slot.
CREATE TABLE DATAPLACEMAN (
    REC       INTEGER NOT NULL,
    ORDERKBN  INTEGER DEFAULT 0,
    NAME      VARCHAR(40) DEFAULT '',
    PATH      VARCHAR(255) DEFAULT '',
    CONSTRAINT PK_DATAPLACEMAN PRIMARY KEY (REC)
);

-- The file catalogue that FILEOPERATION and DIRECTORYTEST answer from. A procedure of the engine
-- cannot touch the server's disk, so the reference system database keeps the server's files and
-- folders as rows (KIND 0 file, 1 folder); stand-alone work uses the local file system instead.
CREATE TABLE SERVERFILE (
    PATH  VARCHAR(500) NOT NULL,
    KIND  SMALLINT DEFAULT 0 NOT NULL,
    CONSTRAINT PK_SERVERFILE PRIMARY KEY (PATH)
);

SET TERM ^ ;

-- SHA-256 of a byte string, as 64 lower-case hex digits. The engine has no digest function of its
-- own, so it is written out here over BIGINT arithmetic masked to 32 bits.
CREATE FUNCTION SHA256_HEX (MSG VARCHAR(1000) CHARACTER SET OCTETS)
RETURNS VARCHAR(64) CHARACTER SET ASCII
AS
    DECLARE FUNCTION ROTR (X BIGINT, N INTEGER) RETURNS BIGINT
    AS
    BEGIN
        RETURN BIN_OR(BIN_SHR(X, N), BIN_AND(BIN_SHL(X, 32 - N), 4294967295));
    END

    DECLARE FUNCTION HEX8 (X BIGINT) RETURNS VARCHAR(8) CHARACTER SET ASCII
    AS
        DECLARE S VARCHAR(8) CHARACTER SET ASCII = '';
        DECLARE I INTEGER = 0;
    BEGIN
        WHILE (I < 8) DO
        BEGIN
            S = S || SUBSTRING('0123456789abcdef' FROM BIN_AND(BIN_SHR(X, 28 - I * 4), 15) + 1 FOR 1);
            I = I + 1;
        END
        RETURN S;
    END

    DECLARE M BIGINT = 4294967295;
    DECLARE LEN INTEGER;
    DECLARE TOTAL INTEGER;
    DECLARE BLK INTEGER;
    DECLARE T INTEGER;
    DECLARE J INTEGER;
    DECLARE P INTEGER;
    DECLARE V BIGINT;
    DECLARE WT BIGINT;
    DECLARE H0 BIGINT = 1779033703;
    DECLARE H1 BIGINT = 3144134277;
    DECLARE H2 BIGINT = 1013904242;
    DECLARE H3 BIGINT = 2773480762;
    DECLARE H4 BIGINT = 1359893119;
    DECLARE H5 BIGINT = 2600822924;
    DECLARE H6 BIGINT = 528734635;
    DECLARE H7 BIGINT = 1541459225;
    DECLARE A BIGINT;
    DECLARE B BIGINT;
    DECLARE C BIGINT;
    DECLARE D BIGINT;
    DECLARE E BIGINT;
    DECLARE F BIGINT;
    DECLARE G BIGINT;
    DECLARE HH BIGINT;
    DECLARE T1 BIGINT;
    DECLARE T2 BIGINT;
    DECLARE W0 BIGINT = 0;
    DECLARE W1 BIGINT = 0;
    DECLARE W2 BIGINT = 0;
    DECLARE W3 BIGINT = 0;
    DECLARE W4 BIGINT = 0;
    DECLARE W5 BIGINT = 0;
    DECLARE W6 BIGINT = 0;
    DECLARE W7 BIGINT = 0;
    DECLARE W8 BIGINT = 0;
    DECLARE W9 BIGINT = 0;
    DECLARE W10 BIGINT = 0;
    DECLARE W11 BIGINT = 0;
    DECLARE W12 BIGINT = 0;
    DECLARE W13 BIGINT = 0;
    DECLARE W14 BIGINT = 0;
    DECLARE W15 BIGINT = 0;
BEGIN
    LEN = COALESCE(OCTET_LENGTH(MSG), 0);
    -- message, 0x80, zero bytes, 64-bit bit length: a multiple of 64 bytes
    TOTAL = ((LEN + 8) / 64 + 1) * 64;
    BLK = 0;
    WHILE (BLK < TOTAL) DO
    BEGIN
        A = H0; B = H1; C = H2; D = H3; E = H4; F = H5; G = H6; HH = H7;
        T = 0;
        WHILE (T < 64) DO
        BEGIN
            IF (T < 16) THEN
            BEGIN
                WT = 0;
                J = 0;
                WHILE (J < 4) DO
                BEGIN
                    P = BLK + T * 4 + J;
                    IF (P < LEN) THEN
                        V = ASCII_VAL(SUBSTRING(MSG FROM P + 1 FOR 1));
                    ELSE IF (P = LEN) THEN
                        V = 128;
                    ELSE IF (P >= TOTAL - 8) THEN
                        V = BIN_AND(BIN_SHR(CAST(LEN AS BIGINT) * 8, (TOTAL - 1 - P) * 8), 255);
                    ELSE
                        V = 0;
                    WT = WT * 256 + V;
                    J = J + 1;
                END
            END
            ELSE
                -- W15 = w[t-1], W14 = w[t-2], W9 = w[t-7], W1 = w[t-15], W0 = w[t-16]
                WT = BIN_AND(BIN_XOR(ROTR(W14, 17), ROTR(W14, 19), BIN_SHR(W14, 10)) + W9
                             + BIN_XOR(ROTR(W1, 7), ROTR(W1, 18), BIN_SHR(W1, 3)) + W0, M);
            W0 = W1; W1 = W2; W2 = W3; W3 = W4; W4 = W5; W5 = W6; W6 = W7; W7 = W8;
            W8 = W9; W9 = W10; W10 = W11; W11 = W12; W12 = W13; W13 = W14; W14 = W15; W15 = WT;

            T1 = BIN_AND(HH + BIN_XOR(ROTR(E, 6), ROTR(E, 11), ROTR(E, 25))
                         + BIN_XOR(BIN_AND(E, F), BIN_AND(BIN_XOR(E, M), G))
                         + DECODE(T,
                              0, 1116352408,  1, 1899447441,  2, 3049323471,  3, 3921009573,
                              4, 961987163,   5, 1508970993,  6, 2453635748,  7, 2870763221,
                              8, 3624381080,  9, 310598401,  10, 607225278,  11, 1426881987,
                             12, 1925078388, 13, 2162078206, 14, 2614888103, 15, 3248222580,
                             16, 3835390401, 17, 4022224774, 18, 264347078,  19, 604807628,
                             20, 770255983,  21, 1249150122, 22, 1555081692, 23, 1996064986,
                             24, 2554220882, 25, 2821834349, 26, 2952996808, 27, 3210313671,
                             28, 3336571891, 29, 3584528711, 30, 113926993,  31, 338241895,
                             32, 666307205,  33, 773529912,  34, 1294757372, 35, 1396182291,
                             36, 1695183700, 37, 1986661051, 38, 2177026350, 39, 2456956037,
                             40, 2730485921, 41, 2820302411, 42, 3259730800, 43, 3345764771,
                             44, 3516065817, 45, 3600352804, 46, 4094571909, 47, 275423344,
                             48, 430227734,  49, 506948616,  50, 659060556,  51, 883997877,
                             52, 958139571,  53, 1322822218, 54, 1537002063, 55, 1747873779,
                             56, 1955562222, 57, 2024104815, 58, 2227730452, 59, 2361852424,
                             60, 2428436474, 61, 2756734187, 62, 3204031479, 3329325298)
                         + WT, M);
            T2 = BIN_AND(BIN_XOR(ROTR(A, 2), ROTR(A, 13), ROTR(A, 22))
                         + BIN_XOR(BIN_AND(A, B), BIN_AND(A, C), BIN_AND(B, C)), M);
            HH = G; G = F; F = E;
            E = BIN_AND(D + T1, M);
            D = C; C = B; B = A;
            A = BIN_AND(T1 + T2, M);
            T = T + 1;
        END
        H0 = BIN_AND(H0 + A, M); H1 = BIN_AND(H1 + B, M);
        H2 = BIN_AND(H2 + C, M); H3 = BIN_AND(H3 + D, M);
        H4 = BIN_AND(H4 + E, M); H5 = BIN_AND(H5 + F, M);
        H6 = BIN_AND(H6 + G, M); H7 = BIN_AND(H7 + HH, M);
        BLK = BLK + 64;
    END
    RETURN HEX8(H0) || HEX8(H1) || HEX8(H2) || HEX8(H3) || HEX8(H4) || HEX8(H5) || HEX8(H6) || HEX8(H7);
END^

-- The stored form of an operator password: "sha256$" salt "$" SHA-256(salt bytes || password bytes).
-- The password's bytes are its SJIS_0208 (CP932) bytes as the client sends them.
CREATE FUNCTION PASSWORD_DIGEST (SALT VARCHAR(32) CHARACTER SET ASCII, PASWORD VARCHAR(64))
RETURNS VARCHAR(120) CHARACTER SET ASCII
AS
BEGIN
    RETURN 'sha256$' || SALT || '$'
        || SHA256_HEX(CAST(SALT AS VARCHAR(32) CHARACTER SET OCTETS)
                      || CAST(COALESCE(PASWORD, '') AS VARCHAR(128) CHARACTER SET OCTETS));
END^

-- True when the text already is a stored password form, so it is not hashed twice.
CREATE FUNCTION IS_PASSWORD_DIGEST (S VARCHAR(120)) RETURNS BOOLEAN
AS
BEGIN
    RETURN COALESCE(CHAR_LENGTH(S) = 104 AND S SIMILAR TO 'sha256$[0-9a-f]{32}$[0-9a-f]{64}', FALSE);
END^

-- Operators are written with the clear password; only its salted digest is stored.
CREATE TRIGGER OPERATOR_PASSWORD FOR OPERATOR
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    IF (INSERTING OR NEW.PASWORD IS DISTINCT FROM OLD.PASWORD) THEN
        IF (NOT IS_PASSWORD_DIGEST(NEW.PASWORD)) THEN
            NEW.PASWORD = PASSWORD_DIGEST(LOWER(REPLACE(UUID_TO_CHAR(GEN_UUID()), '-', '')), NEW.PASWORD);
END^

-- Logon check. NUM: 0 logged on; 1 logged on, replacing this computer's stale logon record of the
-- operator; -1 unknown operator or wrong password; -3 the operator is logged on at another computer.
-- A successful check writes the LOGONUSERLIST row that the caller deletes at shutdown.
CREATE PROCEDURE LOGONUSERTEST (
    PCNAME      VARCHAR(64),
    GROUPID     INTEGER,
    OPCODE      INTEGER,
    APPVERSION  INTEGER,
    PASWORD     VARCHAR(64))
RETURNS (
    NUM        INTEGER,
    LOGINCODE  INTEGER,
    JOBLEVEL   INTEGER)
AS
    DECLARE STORED VARCHAR(120);
    DECLARE LEVEL INTEGER;
    DECLARE FOUND SMALLINT = 0;
    DECLARE LISTCODE INTEGER;
    DECLARE LISTED SMALLINT = 0;
    DECLARE OTHERPC VARCHAR(64);
BEGIN
    NUM = -1;
    LOGINCODE = 0;
    JOBLEVEL = 0;
    SELECT O.PASWORD, O.JOBLEVEL, 1 FROM OPERATOR O
        WHERE O.GROUPID = :GROUPID AND O.OPCODE = :OPCODE
        INTO :STORED, :LEVEL, :FOUND;
    IF (FOUND = 0 OR NOT IS_PASSWORD_DIGEST(STORED)
        OR PASSWORD_DIGEST(SUBSTRING(STORED FROM 8 FOR 32), PASWORD) <> STORED) THEN
    BEGIN
        SUSPEND;
        EXIT;
    END

    LISTCODE = GROUPID * 10000 + OPCODE;
    SELECT L.PCNAME, 1 FROM LOGONUSERLIST L WHERE L.OPCODE = :LISTCODE INTO :OTHERPC, :LISTED;
    IF (LISTED = 1 AND COALESCE(OTHERPC, '') <> COALESCE(PCNAME, '')) THEN
        NUM = -3;
    ELSE
    BEGIN
        NUM = LISTED;
        BEGIN
            DELETE FROM LOGONUSERLIST WHERE OPCODE = :LISTCODE;
            INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE, PCNAME, APPVERSION, LOGONTIME)
                VALUES (:LISTCODE, :GROUPID, :OPCODE, COALESCE(:PCNAME, ''), :APPVERSION, CURRENT_TIMESTAMP);
            -- a logon of the same operator running at this moment elsewhere
            WHEN GDSCODE unique_key_violation, GDSCODE deadlock, GDSCODE update_conflict,
                 GDSCODE lock_conflict DO
                NUM = -3;
        END
    END
    IF (NUM >= 0) THEN
    BEGIN
        LOGINCODE = OPCODE;
        JOBLEVEL = LEVEL;
    END
    SUSPEND;
END^

-- File operations on the data server: FEXIST, FCOPY (FILEPATH1 to FILEPATH2), FDEL.
-- WBOOL 1 = done / exists, 0 = not. Answered from SERVERFILE.
CREATE PROCEDURE FILEOPERATION (
    "MODE"     VARCHAR(10),
    FILEPATH1  VARCHAR(500),
    FILEPATH2  VARCHAR(500))
RETURNS (WBOOL INTEGER)
AS
BEGIN
    WBOOL = 0;
    IF (COALESCE(FILEPATH1, '') <> '') THEN
    BEGIN
        IF (UPPER("MODE") = 'FEXIST') THEN
            WBOOL = IIF(EXISTS (SELECT 1 FROM SERVERFILE WHERE PATH = :FILEPATH1 AND KIND = 0), 1, 0);
        ELSE IF (UPPER("MODE") = 'FDEL') THEN
        BEGIN
            DELETE FROM SERVERFILE WHERE PATH = :FILEPATH1 AND KIND = 0;
            WBOOL = IIF(ROW_COUNT > 0, 1, 0);
        END
        ELSE IF (UPPER("MODE") = 'FCOPY' AND COALESCE(FILEPATH2, '') <> '') THEN
        BEGIN
            IF (EXISTS (SELECT 1 FROM SERVERFILE WHERE PATH = :FILEPATH1 AND KIND = 0)
                AND NOT EXISTS (SELECT 1 FROM SERVERFILE WHERE PATH = :FILEPATH2 AND KIND = 1)) THEN
            BEGIN
                UPDATE OR INSERT INTO SERVERFILE (PATH, KIND) VALUES (:FILEPATH2, 0) MATCHING (PATH);
                WBOOL = 1;
            END
        END
    END
    SUSPEND;
END^

-- Folder operations on the data server: DEXIST, MKDIR, RMDIR (an empty folder only).
CREATE PROCEDURE DIRECTORYTEST (
    "MODE"     VARCHAR(10),
    FILEPATH1  VARCHAR(500))
RETURNS (WBOOL INTEGER)
AS
    DECLARE DIR VARCHAR(500);
BEGIN
    WBOOL = 0;
    DIR = TRIM(TRAILING '\' FROM TRIM(TRAILING '/' FROM COALESCE(FILEPATH1, '')));
    IF (DIR <> '') THEN
    BEGIN
        IF (UPPER("MODE") = 'DEXIST') THEN
            WBOOL = IIF(EXISTS (SELECT 1 FROM SERVERFILE WHERE PATH = :DIR AND KIND = 1), 1, 0);
        ELSE IF (UPPER("MODE") = 'MKDIR') THEN
        BEGIN
            IF (NOT EXISTS (SELECT 1 FROM SERVERFILE WHERE PATH = :DIR)) THEN
            BEGIN
                INSERT INTO SERVERFILE (PATH, KIND) VALUES (:DIR, 1);
                WBOOL = 1;
            END
        END
        ELSE IF (UPPER("MODE") = 'RMDIR') THEN
        BEGIN
            IF (NOT EXISTS (SELECT 1 FROM SERVERFILE
                            WHERE PATH STARTING WITH :DIR || '/' OR PATH STARTING WITH :DIR || '\')) THEN
            BEGIN
                DELETE FROM SERVERFILE WHERE PATH = :DIR AND KIND = 1;
                WBOOL = IIF(ROW_COUNT > 0, 1, 0);
            END
        END
    END
    SUSPEND;
END^

-- Paths have no separate short form here: a path is its own short name.
CREATE PROCEDURE LONGTOSHORTFILENAME (LONGNAME VARCHAR(500))
RETURNS (SHORTNAME VARCHAR(500))
AS
BEGIN
    SHORTNAME = LONGNAME;
    SUSPEND;
END^

-- Creates the data list of a data place: blank slots REC 1..MAXCNT in DATALIST_EX, each with its
-- folder PLACEPATH\nnnn (with the separator PLACEPATH uses). Slots that exist already are kept.
-- Returns one row, after all inserts: REC = the highest slot number the place's list now has.
-- Inputs are positional: called as SP_DATALIST_INSERT(:REC,:PATH,:MAXCNT) for the group 10000.
CREATE PROCEDURE SP_DATALIST_INSERT (
    PLACE      INTEGER,
    PLACEPATH  VARCHAR(255),
    MAXCNT     INTEGER,
    GROUPID    INTEGER = 10000)
RETURNS (REC INTEGER)
AS
    DECLARE SEP CHAR(1);
    DECLARE BASE VARCHAR(255);
    DECLARE I INTEGER = 1;
BEGIN
    SEP = IIF(POSITION('/' IN COALESCE(PLACEPATH, '')) > 0, '/', '\');
    BASE = TRIM(TRAILING SEP FROM COALESCE(PLACEPATH, ''));
    WHILE (I <= COALESCE(MAXCNT, 0)) DO
    BEGIN
        IF (NOT EXISTS (SELECT 1 FROM DATALIST_EX D
                        WHERE D.GROUPID = :GROUPID AND D.DATAPLACEREC = :PLACE AND D.REC = :I)) THEN
            INSERT INTO DATALIST_EX (GROUPID, DATAPLACEREC, REC, ENTTEXT, PASNAME, NETDRIVE)
                VALUES (:GROUPID, :PLACE, :I, '', :BASE || :SEP || LPAD(:I, 4, '0'), 0);
        I = I + 1;
    END
    SELECT MAX(D.REC) FROM DATALIST_EX D WHERE D.GROUPID = :GROUPID AND D.DATAPLACEREC = :PLACE
        INTO :REC;
    SUSPEND;
END^

SET TERM ; ^

COMMIT;
