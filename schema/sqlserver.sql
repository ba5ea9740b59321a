-- Tables of the blank ticket stock on Microsoft SQL Server, one statement per ";" at a line end.
-- This program keeps four tables of its own in the host's database and creates them when they
-- are missing. Text columns are nvarchar so Persian names survive any collation.
--
-- The host keeps the other tables the program reads, and must provide them with at least
-- these columns, in this order where it says so
--   Ticketagdb (Ticknum bigint, Tkind nvarchar(5), Tickercode nvarchar(5), custcode nvarchar(5),
--               waysold smallint)
--   custdb (custcode nvarchar(5), custname nvarchar(50), custkind smallint, kindname nvarchar(50))
--   userdb (userid int, name nvarchar(50))
--   userrolsdb (userid int, curact nvarchar(20), then four flags in this order, bit or int,
--               add a movement, change a movement or open the e-ticket window,
--               delete, open the operations window), the flags are read by position
--   paramdb (companycode nvarchar(5), companyname nvarchar(100), companykind nvarchar(100),
--            appver nvarchar(20))
--   selw (Ticknum, Tkind, seldate, selercode, name, kind, alcode, flnum, fldate, sourcecode,
--         destcode, userid)
--   seldb (ticknum, tkind)
-- The stock looks Ticketagdb, selw and seldb up by kind and serial, so each is best indexed on
-- (Tkind, Ticknum).

-- Stock movements, one row per movement
IF OBJECT_ID(N'Tickserialdb', N'U') IS NULL CREATE TABLE Tickserialdb (
    artid int NOT NULL,
    artdate nvarchar(10),
    Tkind nvarchar(5),
    Tickercode nvarchar(5),
    custcode nvarchar(5),
    Tickfnum bigint,
    Ticklnum bigint,
    artkind smallint,
    Tnumin int NOT NULL DEFAULT 0,
    Tnumsend int NOT NULL DEFAULT 0,
    Tnumback int NOT NULL DEFAULT 0,
    Tnumout int NOT NULL DEFAULT 0,
    refer nvarchar(5),
    CONSTRAINT uq_tickserialdb_artid UNIQUE (artid)
);

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_range' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_range ON Tickserialdb (Tkind, Tickfnum, Ticklnum);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_custcode' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_custcode ON Tickserialdb (custcode);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_tickercode' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_tickercode ON Tickserialdb (Tickercode);

-- The length of a movement's range (last - first), kept by the server for rows of every origin,
-- and indexed with the kind: the longest range of a kind is one index step, and the look-up of
-- the earlier movement covering a serial reads only movements starting at most that far before
-- it. An index on a computed column needs the standard ANSI settings (ANSI_NULLS,
-- QUOTED_IDENTIFIER, ANSI_WARNINGS on) on every connection that writes the table.
IF COL_LENGTH(N'Tickserialdb', N'Tickspan') IS NULL ALTER TABLE Tickserialdb ADD Tickspan AS (Ticklnum - Tickfnum) PERSISTED;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_span' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_span ON Tickserialdb (Tkind, Tickspan);

-- Blank tickets, one row per kind and serial
IF OBJECT_ID(N'Ticketdb', N'U') IS NULL CREATE TABLE Ticketdb (
    Ticknum bigint NOT NULL,
    Tkind nvarchar(5) NOT NULL,
    Tickercode nvarchar(5),
    custcode nvarchar(5),
    serialid int,
    act smallint,
    waysold smallint DEFAULT 0,
    void bit NOT NULL DEFAULT 0,
    CONSTRAINT uq_ticketdb_ticket UNIQUE (Tkind, Ticknum)
);

-- The tickets of a movement, grouped by holder, holder-now and kind of movement: a delete of
-- an entry finds its tickets here, and the stock audit reads every ticket once in this order.
-- (It replaces an index on serialid alone; an index on custcode alone served no query the
-- agency indexes below do not.)
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_serialid' AND object_id = OBJECT_ID(N'Ticketdb')) DROP INDEX ix_ticketdb_serialid ON Ticketdb;
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_custcode' AND object_id = OBJECT_ID(N'Ticketdb')) DROP INDEX ix_ticketdb_custcode ON Ticketdb;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_movement' AND object_id = OBJECT_ID(N'Ticketdb')) CREATE INDEX ix_ticketdb_movement ON Ticketdb (serialid, Tkind, Tickercode, custcode, act, Ticknum);

-- E-ticket voucher allocations; the count follows the range
IF OBJECT_ID(N'Etickserialdb', N'U') IS NULL CREATE TABLE Etickserialdb (
    id int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    artdate nvarchar(10),
    custcode nvarchar(5),
    Efnum int,
    Elnum int,
    Tnum AS (Elnum - Efnum + 1) PERSISTED
);

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_etickserialdb_efnum' AND object_id = OBJECT_ID(N'Etickserialdb')) CREATE INDEX ix_etickserialdb_efnum ON Etickserialdb (Efnum);

-- Allocated voucher numbers, each at most once
IF OBJECT_ID(N'Eticketdb', N'U') IS NULL CREATE TABLE Eticketdb (
    Ticknum int NOT NULL,
    custcode nvarchar(5),
    agency bit NOT NULL DEFAULT 0,
    CONSTRAINT uq_eticketdb_ticknum UNIQUE (Ticknum)
);

-- Operations list: its filters counted and read in movement order, and its title-click orders
-- read by index, so a filter or a title click costs the same however many movements there are.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_kind_list' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_kind_list ON Tickserialdb (artkind, artid, custcode);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_by_date' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_by_date ON Tickserialdb (artdate, artkind, artid);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_by_holder' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_by_holder ON Tickserialdb (Tickercode, artkind, artid, custcode);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_by_tkind' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_by_tkind ON Tickserialdb (Tkind, artkind, artid);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_by_agency' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_by_agency ON Tickserialdb (custcode, artkind, artid);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_by_first' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_by_first ON Tickserialdb (Tickfnum, artkind, artid);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_by_refer' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_by_refer ON Tickserialdb (refer, artkind, artid);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_holder_list' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_holder_list ON Tickserialdb (Tickercode, artid, custcode);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_agency_list' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_agency_list ON Tickserialdb (custcode, artid);

-- Void window: the unsold tickets read in list order (serial, then kind), a page at a time.
-- Not a filtered index: one would refuse the host's writes to Ticketdb from any session that
-- lacks the SET options filtered indexes require.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_unsold' AND object_id = OBJECT_ID(N'Ticketdb')) CREATE INDEX ix_ticketdb_unsold ON Ticketdb (waysold, Ticknum, Tkind);

-- Movement history: one row per save, delete and reference correction of a movement, written
-- in the movement's own transaction; the date (Persian) and time are the server's
IF OBJECT_ID(N'Tickhistorydb', N'U') IS NULL CREATE TABLE Tickhistorydb (
    histid int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    artid int NOT NULL,
    histaction smallint NOT NULL,
    userid int,
    station nvarchar(64),
    histdate nvarchar(10) NOT NULL,
    histtime nvarchar(8) NOT NULL,
    oldvalues nvarchar(400),
    newvalues nvarchar(400),
    lifeid int
);

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickhistorydb_artid' AND object_id = OBJECT_ID(N'Tickhistorydb')) CREATE INDEX ix_tickhistorydb_artid ON Tickhistorydb (artid);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickhistorydb_date' AND object_id = OBJECT_ID(N'Tickhistorydb')) CREATE INDEX ix_tickhistorydb_date ON Tickhistorydb (histdate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickhistorydb_user' AND object_id = OBJECT_ID(N'Tickhistorydb')) CREATE INDEX ix_tickhistorydb_user ON Tickhistorydb (userid);

-- A movement's life: one number for the save of a movement and every later row of it, so the
-- rows of a movement id tell one movement from a later one that took the same id.
IF COL_LENGTH(N'Tickhistorydb', N'lifeid') IS NULL ALTER TABLE Tickhistorydb ADD lifeid int;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickhistorydb_life' AND object_id = OBJECT_ID(N'Tickhistorydb')) CREATE INDEX ix_tickhistorydb_life ON Tickhistorydb (lifeid);

-- Running sums of the stock reports, per party and ticket kind (Ticksumdb) and per party
-- over all its kinds (Tickpartysumdb): the agency's side (its movements, the tickets sent to it
-- and returned by it, and what is still there) and the holder's side (its movements, the
-- tickets entered from it, delivered back to it, taken back from it after a delivery, and what
-- is not delivered back), summed as the reports sum the movements. Kept by triggers in the
-- transaction of every write of Tickserialdb, whoever writes it; filled from the movements when
-- the tables are made on an existing stock. A movement of no kind counts under the kind ''.
-- The stock audit checks the sums against the movements and the tickets; "Quillon
-- --rebuild-sums" builds them again from the movements.
IF OBJECT_ID(N'Ticksumdb', N'U') IS NULL CREATE TABLE Ticksumdb (
    custcode nvarchar(5) NOT NULL,
    Tkind nvarchar(5) NOT NULL,
    agencymoves int NOT NULL DEFAULT 0,
    Tnumsend int NOT NULL DEFAULT 0,
    Tnumback int NOT NULL DEFAULT 0,
    agencyleft int NOT NULL DEFAULT 0,
    holdermoves int NOT NULL DEFAULT 0,
    Tnumin int NOT NULL DEFAULT 0,
    Tnumout int NOT NULL DEFAULT 0,
    Tnumtaken int NOT NULL DEFAULT 0,
    holderleft int NOT NULL DEFAULT 0,
    CONSTRAINT uq_ticksumdb_party UNIQUE (custcode, Tkind)
);

IF OBJECT_ID(N'Tickpartysumdb', N'U') IS NULL CREATE TABLE Tickpartysumdb (
    custcode nvarchar(5) NOT NULL,
    agencymoves int NOT NULL DEFAULT 0,
    Tnumsend int NOT NULL DEFAULT 0,
    Tnumback int NOT NULL DEFAULT 0,
    agencyleft int NOT NULL DEFAULT 0,
    holdermoves int NOT NULL DEFAULT 0,
    Tnumin int NOT NULL DEFAULT 0,
    Tnumout int NOT NULL DEFAULT 0,
    Tnumtaken int NOT NULL DEFAULT 0,
    holderleft int NOT NULL DEFAULT 0,
    CONSTRAINT uq_tickpartysumdb_party UNIQUE (custcode)
);

-- One trigger for inserts, updates and deletes: the statement's rows before (deleted) and
-- after (inserted), summed once per statement and merged into both tables. Its text is one
-- statement: no line of it ends with a semicolon but the last. Made again each time, so its
-- body is always this one.
EXEC(N'CREATE OR ALTER TRIGGER tr_tickserialdb_sums ON Tickserialdb AFTER INSERT, UPDATE, DELETE AS
BEGIN
    SET NOCOUNT ON
    DECLARE @d TABLE (party nvarchar(5) NOT NULL, Tkind nvarchar(5) NOT NULL, agencymoves int, Tnumsend int,
        Tnumback int, agencyleft int, holdermoves int, Tnumin int, Tnumout int, Tnumtaken int, holderleft int)
    INSERT INTO @d SELECT * FROM (SELECT CASE WHEN x.a = 1 THEN x.custcode ELSE x.Tickercode END AS party, coalesce(x.Tkind, '''') AS Tkind,
            x.a AS agencymoves, x.a * coalesce(x.Tnumsend, 0) AS Tnumsend,
            x.a * coalesce(x.Tnumback, 0) AS Tnumback,
            x.a * (coalesce(x.Tnumsend, 0) - coalesce(x.Tnumback, 0)) AS agencyleft,
            x.h AS holdermoves, x.h * coalesce(x.Tnumin, 0) AS Tnumin,
            x.h * coalesce(x.Tnumout, 0) AS Tnumout, x.h * coalesce(x.Tnumback, 0) AS Tnumtaken,
            x.h * (coalesce(x.Tnumin, 0) - coalesce(x.Tnumout, 0) + coalesce(x.Tnumback, 0)) AS holderleft
        FROM (SELECT r.*, CASE WHEN r.artkind BETWEEN 21 AND 31 AND NOT (r.artkind = 31 AND r.custcode = coalesce(r.Tickercode, '''')) THEN 1 ELSE 0 END AS a, CASE WHEN r.artkind = 11 OR r.artkind = 41 OR (r.artkind = 31 AND r.custcode = r.Tickercode) THEN 1 ELSE 0 END AS h FROM inserted r) x
        WHERE ((x.a = 1 AND x.custcode IS NOT NULL) OR (x.h = 1 AND x.Tickercode IS NOT NULL))
        UNION ALL SELECT CASE WHEN x.a = 1 THEN x.custcode ELSE x.Tickercode END AS party, coalesce(x.Tkind, '''') AS Tkind,
            -x.a AS agencymoves, -x.a * coalesce(x.Tnumsend, 0) AS Tnumsend,
            -x.a * coalesce(x.Tnumback, 0) AS Tnumback,
            -x.a * (coalesce(x.Tnumsend, 0) - coalesce(x.Tnumback, 0)) AS agencyleft,
            -x.h AS holdermoves, -x.h * coalesce(x.Tnumin, 0) AS Tnumin,
            -x.h * coalesce(x.Tnumout, 0) AS Tnumout, -x.h * coalesce(x.Tnumback, 0) AS Tnumtaken,
            -x.h * (coalesce(x.Tnumin, 0) - coalesce(x.Tnumout, 0) + coalesce(x.Tnumback, 0)) AS holderleft
        FROM (SELECT r.*, CASE WHEN r.artkind BETWEEN 21 AND 31 AND NOT (r.artkind = 31 AND r.custcode = coalesce(r.Tickercode, '''')) THEN 1 ELSE 0 END AS a, CASE WHEN r.artkind = 11 OR r.artkind = 41 OR (r.artkind = 31 AND r.custcode = r.Tickercode) THEN 1 ELSE 0 END AS h FROM deleted r) x
        WHERE ((x.a = 1 AND x.custcode IS NOT NULL) OR (x.h = 1 AND x.Tickercode IS NOT NULL))) x
    MERGE Ticksumdb WITH (HOLDLOCK) AS s
    USING (SELECT party, Tkind, sum(agencymoves) AS agencymoves, sum(Tnumsend) AS Tnumsend, sum(Tnumback) AS Tnumback, sum(agencyleft) AS agencyleft, sum(holdermoves) AS holdermoves, sum(Tnumin) AS Tnumin, sum(Tnumout) AS Tnumout, sum(Tnumtaken) AS Tnumtaken, sum(holderleft) AS holderleft FROM @d GROUP BY party, Tkind HAVING sum(agencymoves) <> 0 OR sum(Tnumsend) <> 0 OR sum(Tnumback) <> 0 OR sum(holdermoves) <> 0 OR sum(Tnumin) <> 0 OR sum(Tnumout) <> 0 OR sum(Tnumtaken) <> 0) AS d
    ON s.custcode = d.party AND s.Tkind = d.Tkind
    WHEN MATCHED THEN UPDATE SET agencymoves = s.agencymoves + d.agencymoves,
        Tnumsend = s.Tnumsend + d.Tnumsend, Tnumback = s.Tnumback + d.Tnumback,
        agencyleft = s.agencyleft + d.agencyleft, holdermoves = s.holdermoves + d.holdermoves,
        Tnumin = s.Tnumin + d.Tnumin, Tnumout = s.Tnumout + d.Tnumout,
        Tnumtaken = s.Tnumtaken + d.Tnumtaken, holderleft = s.holderleft + d.holderleft
    WHEN NOT MATCHED THEN INSERT (custcode, Tkind, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
        VALUES (d.party, d.Tkind, d.agencymoves, d.Tnumsend, d.Tnumback, d.agencyleft, d.holdermoves,
            d.Tnumin, d.Tnumout, d.Tnumtaken, d.holderleft); MERGE Tickpartysumdb WITH (HOLDLOCK) AS s
    USING (SELECT party, sum(agencymoves) AS agencymoves, sum(Tnumsend) AS Tnumsend, sum(Tnumback) AS Tnumback, sum(agencyleft) AS agencyleft, sum(holdermoves) AS holdermoves, sum(Tnumin) AS Tnumin, sum(Tnumout) AS Tnumout, sum(Tnumtaken) AS Tnumtaken, sum(holderleft) AS holderleft FROM @d GROUP BY party HAVING sum(agencymoves) <> 0 OR sum(Tnumsend) <> 0 OR sum(Tnumback) <> 0 OR sum(holdermoves) <> 0 OR sum(Tnumin) <> 0 OR sum(Tnumout) <> 0 OR sum(Tnumtaken) <> 0) AS d
    ON s.custcode = d.party
    WHEN MATCHED THEN UPDATE SET agencymoves = s.agencymoves + d.agencymoves,
        Tnumsend = s.Tnumsend + d.Tnumsend, Tnumback = s.Tnumback + d.Tnumback,
        agencyleft = s.agencyleft + d.agencyleft, holdermoves = s.holdermoves + d.holdermoves,
        Tnumin = s.Tnumin + d.Tnumin, Tnumout = s.Tnumout + d.Tnumout,
        Tnumtaken = s.Tnumtaken + d.Tnumtaken, holderleft = s.holderleft + d.holderleft
    WHEN NOT MATCHED THEN INSERT (custcode, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
        VALUES (d.party, d.agencymoves, d.Tnumsend, d.Tnumback, d.agencyleft, d.holdermoves,
            d.Tnumin, d.Tnumout, d.Tnumtaken, d.holderleft); END');

-- A stock that was there before the tables gets its sums once, from its movements.
INSERT INTO Ticksumdb (custcode, Tkind, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
SELECT party, Tkind, sum(agencymoves), sum(Tnumsend), sum(Tnumback), sum(agencyleft), sum(holdermoves), sum(Tnumin), sum(Tnumout), sum(Tnumtaken), sum(holderleft)
FROM (SELECT CASE WHEN x.a = 1 THEN x.custcode ELSE x.Tickercode END AS party, coalesce(x.Tkind, '') AS Tkind,
            x.a AS agencymoves, x.a * coalesce(x.Tnumsend, 0) AS Tnumsend,
            x.a * coalesce(x.Tnumback, 0) AS Tnumback,
            x.a * (coalesce(x.Tnumsend, 0) - coalesce(x.Tnumback, 0)) AS agencyleft,
            x.h AS holdermoves, x.h * coalesce(x.Tnumin, 0) AS Tnumin,
            x.h * coalesce(x.Tnumout, 0) AS Tnumout, x.h * coalesce(x.Tnumback, 0) AS Tnumtaken,
            x.h * (coalesce(x.Tnumin, 0) - coalesce(x.Tnumout, 0) + coalesce(x.Tnumback, 0)) AS holderleft
        FROM (SELECT r.*, CASE WHEN r.artkind BETWEEN 21 AND 31 AND NOT (r.artkind = 31 AND r.custcode = coalesce(r.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN r.artkind = 11 OR r.artkind = 41 OR (r.artkind = 31 AND r.custcode = r.Tickercode) THEN 1 ELSE 0 END AS h FROM Tickserialdb r) x
        WHERE ((x.a = 1 AND x.custcode IS NOT NULL) OR (x.h = 1 AND x.Tickercode IS NOT NULL))
            AND NOT EXISTS (SELECT 1 FROM Ticksumdb)) d
GROUP BY party, Tkind;
INSERT INTO Tickpartysumdb (custcode, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
SELECT party, sum(agencymoves), sum(Tnumsend), sum(Tnumback), sum(agencyleft), sum(holdermoves), sum(Tnumin), sum(Tnumout), sum(Tnumtaken), sum(holderleft)
FROM (SELECT CASE WHEN x.a = 1 THEN x.custcode ELSE x.Tickercode END AS party, coalesce(x.Tkind, '') AS Tkind,
            x.a AS agencymoves, x.a * coalesce(x.Tnumsend, 0) AS Tnumsend,
            x.a * coalesce(x.Tnumback, 0) AS Tnumback,
            x.a * (coalesce(x.Tnumsend, 0) - coalesce(x.Tnumback, 0)) AS agencyleft,
            x.h AS holdermoves, x.h * coalesce(x.Tnumin, 0) AS Tnumin,
            x.h * coalesce(x.Tnumout, 0) AS Tnumout, x.h * coalesce(x.Tnumback, 0) AS Tnumtaken,
            x.h * (coalesce(x.Tnumin, 0) - coalesce(x.Tnumout, 0) + coalesce(x.Tnumback, 0)) AS holderleft
        FROM (SELECT r.*, CASE WHEN r.artkind BETWEEN 21 AND 31 AND NOT (r.artkind = 31 AND r.custcode = coalesce(r.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN r.artkind = 11 OR r.artkind = 41 OR (r.artkind = 31 AND r.custcode = r.Tickercode) THEN 1 ELSE 0 END AS h FROM Tickserialdb r) x
        WHERE ((x.a = 1 AND x.custcode IS NOT NULL) OR (x.h = 1 AND x.Tickercode IS NOT NULL))
            AND NOT EXISTS (SELECT 1 FROM Tickpartysumdb)) d
GROUP BY party;

-- Stock reports: the sums of one agency or holder by kind and its movements of one kind read
-- by index; the tickets at an agency, or of a holder and not delivered back, read and counted
-- a page at a time in serial order, of every kind or of one, all, blank or sold.
-- A party's movements of one kind are told from the other side's by their kind and both
-- codes, which the indexes carry: the list is counted and read from the index alone.
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_agency_kind' AND object_id = OBJECT_ID(N'Tickserialdb')) DROP INDEX ix_tickserialdb_agency_kind ON Tickserialdb;
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_holder_kind' AND object_id = OBJECT_ID(N'Tickserialdb')) DROP INDEX ix_tickserialdb_holder_kind ON Tickserialdb;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_agency_moves' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_agency_moves ON Tickserialdb (custcode, Tkind, Tickfnum, artid) INCLUDE (artkind, Tickercode);
-- (A filtered index takes no OR: a holder's own movements keep the index of all that name it,
-- where the other backends index only them, ix_tickserialdb_holder_own.)
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_holder_moves' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_holder_moves ON Tickserialdb (Tickercode, Tkind, Tickfnum, artid) INCLUDE (artkind, custcode);
-- (The agency's lists leave out its own tickets as a holder: the holder is in the agency's
-- indexes, which replace the ones without it.)
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_agency_serial' AND object_id = OBJECT_ID(N'Ticketdb')) DROP INDEX ix_ticketdb_agency_serial ON Ticketdb;
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_agency_kind' AND object_id = OBJECT_ID(N'Ticketdb')) DROP INDEX ix_ticketdb_agency_kind ON Ticketdb;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_at_agency' AND object_id = OBJECT_ID(N'Ticketdb')) CREATE INDEX ix_ticketdb_at_agency ON Ticketdb (custcode, Ticknum, Tkind) INCLUDE (Tickercode, waysold);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_at_agency_kind' AND object_id = OBJECT_ID(N'Ticketdb')) CREATE INDEX ix_ticketdb_at_agency_kind ON Ticketdb (custcode, Tkind, Ticknum) INCLUDE (Tickercode, waysold);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_holder_serial' AND object_id = OBJECT_ID(N'Ticketdb')) CREATE INDEX ix_ticketdb_holder_serial ON Ticketdb (Tickercode, Ticknum, Tkind) INCLUDE (custcode, waysold);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_holder_kind' AND object_id = OBJECT_ID(N'Ticketdb')) CREATE INDEX ix_ticketdb_holder_kind ON Ticketdb (Tickercode, Tkind, Ticknum) INCLUDE (custcode, waysold);
-- E-ticket allocation: the allocation list is read a page at a time by first number (the id
-- breaks ties), and filtered by receiver in the same order
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_etickserialdb_efnum_id' AND object_id = OBJECT_ID(N'Etickserialdb')) CREATE INDEX ix_etickserialdb_efnum_id ON Etickserialdb (Efnum, id);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_etickserialdb_custcode' AND object_id = OBJECT_ID(N'Etickserialdb')) CREATE INDEX ix_etickserialdb_custcode ON Etickserialdb (custcode, Efnum, id);

-- Other agencies' tickets: the window lists the host's Ticketagdb a page at a time in serial
-- order or in the order of a clicked title (ties by serial and kind), finds a serial by its
-- index and reads the sales of one ticket from selw by kind and serial. The host's tables are
-- the host's to index; these serve the window:
--   Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold)
--   Ticketagdb (custcode, Ticknum, Tkind) and Ticketagdb (waysold, Ticknum, Tkind)
--   selw (Tkind, Ticknum)

-- ---- Stock overview, ticket ageing and low-stock warnings ----
-- Low-stock thresholds: one row per agency with a threshold of its own, and the default for
-- every other agency under the empty code.
IF OBJECT_ID(N'Ticklowstockdb', N'U') IS NULL CREATE TABLE Ticklowstockdb (
    custcode nvarchar(5) NOT NULL PRIMARY KEY,
    threshold int NOT NULL
);
-- Ticket ageing: the tickets outside the company's stock counted per holder-now and placing
-- movement from the index alone.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_ticketdb_placed' AND object_id = OBJECT_ID(N'Ticketdb')) CREATE INDEX ix_ticketdb_placed ON Ticketdb (custcode, serialid, Tickercode);
-- ... and the date of each placing movement read from an index.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_tickserialdb_placing' AND object_id = OBJECT_ID(N'Tickserialdb')) CREATE INDEX ix_tickserialdb_placing ON Tickserialdb (artid, artkind, artdate);
-- Ageing counts: the tickets per holder-now and placing movement, and of those the ones held by
-- their own holder, as the ticket ageing groups them (a ticket without a movement under a
-- serialid of NULL, one without a holder-now not at all). The movement recorder keeps them in
-- the transaction of every write of its tickets; filled from the tickets when the table is made
-- on an existing stock. The stock audit checks them against the tickets; "Quillon
-- --rebuild-sums" counts them again (a stock whose tickets the host wrote).
IF OBJECT_ID(N'Tickageingdb', N'U') IS NULL CREATE TABLE Tickageingdb (
    custcode nvarchar(5) NOT NULL,
    serialid int NULL,
    tickets int NOT NULL DEFAULT 0,
    owntickets int NOT NULL DEFAULT 0,
    CONSTRAINT uq_tickageingdb_placed UNIQUE (custcode, serialid)
);
INSERT INTO Tickageingdb (custcode, serialid, tickets, owntickets)
SELECT custcode, serialid, count(*), sum(CASE WHEN custcode = Tickercode THEN 1 ELSE 0 END)
FROM Ticketdb WHERE custcode IS NOT NULL AND NOT EXISTS (SELECT 1 FROM Tickageingdb)
GROUP BY custcode, serialid;
