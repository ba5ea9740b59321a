-- Tables of the blank ticket stock on SQLite, one statement per ";" at a line end.
-- Text columns take TEXT affinity, serials and counters INTEGER affinity (64-bit), so a serial
-- bound as text still compares as a number. Flags are integers (0 false, any other value true).
-- Every statement may run again on an existing database.

-- Stock movements, one row per movement
CREATE TABLE IF NOT EXISTS Tickserialdb (
    artid integer NOT NULL,
    artdate varchar(10),
    Tkind varchar(5),
    Tickercode varchar(5),
    custcode varchar(5),
    Tickfnum bigint,
    Ticklnum bigint,
    artkind smallint,
    Tnumin integer NOT NULL DEFAULT 0,
    Tnumsend integer NOT NULL DEFAULT 0,
    Tnumback integer NOT NULL DEFAULT 0,
    Tnumout integer NOT NULL DEFAULT 0,
    refer varchar(5),
    CONSTRAINT uq_tickserialdb_artid UNIQUE (artid)
);

CREATE INDEX IF NOT EXISTS ix_tickserialdb_range ON Tickserialdb (Tkind, Tickfnum, Ticklnum);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_custcode ON Tickserialdb (custcode);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_tickercode ON Tickserialdb (Tickercode);

-- The longest range of a kind, read by one index step; the look-up of the earlier movement
-- covering a serial reads only movements starting at most that far before it.
CREATE INDEX IF NOT EXISTS ix_tickserialdb_span ON Tickserialdb (Tkind, (Ticklnum-Tickfnum));

-- Blank tickets, one row per kind and serial
CREATE TABLE IF NOT EXISTS Ticketdb (
    Ticknum bigint NOT NULL,
    Tkind varchar(5) NOT NULL,
    Tickercode varchar(5),
    custcode varchar(5),
    serialid integer,
    act smallint,
    waysold smallint DEFAULT 0,
    void integer NOT NULL DEFAULT 0,
    CONSTRAINT uq_ticketdb_ticket UNIQUE (Tkind, Ticknum)
);

-- The tickets of a movement, grouped by holder, holder-now and kind of movement: a delete of
-- an entry finds its tickets here, and the stock audit reads every ticket once in this order.
-- (It replaces an index on serialid alone; an index on custcode alone served no query the
-- agency indexes below do not.)
DROP INDEX IF EXISTS ix_ticketdb_serialid;
DROP INDEX IF EXISTS ix_ticketdb_custcode;
CREATE INDEX IF NOT EXISTS ix_ticketdb_movement ON Ticketdb (serialid, Tkind, Tickercode, custcode, act, Ticknum);

-- Tickets of the company's kinds registered for other agencies (kept by the host)
CREATE TABLE IF NOT EXISTS Ticketagdb (
    Ticknum bigint,
    Tkind varchar(5),
    Tickercode varchar(5),
    custcode varchar(5),
    waysold smallint DEFAULT 0
);

CREATE INDEX IF NOT EXISTS ix_ticketagdb_ticket ON Ticketagdb (Tkind, Ticknum);

-- Parties and ticket kinds (kept by the host)
CREATE TABLE IF NOT EXISTS custdb (
    custcode varchar(5),
    custname varchar(50),
    custkind smallint,
    kindname text
);

CREATE INDEX IF NOT EXISTS ix_custdb_custcode ON custdb (custcode);

-- Users (kept by the host)
CREATE TABLE IF NOT EXISTS userdb (
    userid integer,
    name text
);

CREATE INDEX IF NOT EXISTS ix_userdb_userid ON userdb (userid);

-- Rights per user and action; the four flags are read by position, keep the order
CREATE TABLE IF NOT EXISTS userrolsdb (
    userid integer,
    curact text,
    addright integer NOT NULL DEFAULT 0,
    editright integer NOT NULL DEFAULT 0,
    deleteright integer NOT NULL DEFAULT 0,
    openright integer NOT NULL DEFAULT 0
);

CREATE INDEX IF NOT EXISTS ix_userrolsdb_user ON userrolsdb (userid, curact);

-- Installation parameters, only the first row counts (kept by the host)
CREATE TABLE IF NOT EXISTS paramdb (
    companycode varchar(5),
    companyname text,
    companykind text,
    appver text
);

-- E-ticket voucher allocations; the count follows the range
CREATE TABLE IF NOT EXISTS Etickserialdb (
    id integer PRIMARY KEY AUTOINCREMENT,
    artdate varchar(10),
    custcode varchar(5),
    Efnum integer,
    Elnum integer,
    Tnum integer GENERATED ALWAYS AS (Elnum - Efnum + 1) STORED
);

CREATE INDEX IF NOT EXISTS ix_etickserialdb_efnum ON Etickserialdb (Efnum);

-- Allocated voucher numbers, each at most once
CREATE TABLE IF NOT EXISTS Eticketdb (
    Ticknum integer NOT NULL,
    custcode varchar(5),
    agency integer NOT NULL DEFAULT 0,
    CONSTRAINT uq_eticketdb_ticknum UNIQUE (Ticknum)
);

-- Sale records (kept by the host)
CREATE TABLE IF NOT EXISTS selw (
    Ticknum bigint,
    Tkind varchar(5),
    seldate varchar(10),
    selercode varchar(5),
    name text,
    kind text,
    alcode varchar(5),
    flnum varchar(10),
    fldate varchar(10),
    sourcecode varchar(5),
    destcode varchar(5),
    userid integer
);

CREATE INDEX IF NOT EXISTS ix_selw_ticket ON selw (Tkind, Ticknum);

-- Sales (kept by the host)
CREATE TABLE IF NOT EXISTS seldb (
    ticknum bigint,
    tkind varchar(5)
);

CREATE INDEX IF NOT EXISTS ix_seldb_ticket ON seldb (tkind, ticknum);

-- Operations list: its filters counted and read in movement order, and its title-click orders
-- read by index, so a filter or a title click costs the same however many movements there are.
CREATE INDEX IF NOT EXISTS ix_tickserialdb_kind_list ON Tickserialdb (artkind, artid, custcode);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_by_date ON Tickserialdb (artdate, artkind, artid);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_by_holder ON Tickserialdb (Tickercode, artkind, artid, custcode);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_by_tkind ON Tickserialdb (Tkind, artkind, artid);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_by_agency ON Tickserialdb (custcode, artkind, artid);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_by_first ON Tickserialdb (Tickfnum, artkind, artid);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_by_refer ON Tickserialdb (refer, artkind, artid);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_holder_list ON Tickserialdb (Tickercode, artid, custcode);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_agency_list ON Tickserialdb (custcode, artid);
-- Void window: the unsold tickets read in list order (serial, then kind), a page at a time
CREATE INDEX IF NOT EXISTS ix_ticketdb_unsold ON Ticketdb (Ticknum, Tkind) WHERE waysold = 0;
-- Movement history: one row per save, delete and reference correction of a movement, written
-- in the movement's own transaction; the date (Persian) and time are the server's
CREATE TABLE IF NOT EXISTS Tickhistorydb (
    histid integer PRIMARY KEY AUTOINCREMENT,
    artid integer NOT NULL,
    histaction smallint NOT NULL,
    userid integer,
    station varchar(64),
    histdate varchar(10) NOT NULL,
    histtime varchar(8) NOT NULL,
    oldvalues varchar(400),
    newvalues varchar(400),
    lifeid integer
);

CREATE INDEX IF NOT EXISTS ix_tickhistorydb_artid ON Tickhistorydb (artid);
CREATE INDEX IF NOT EXISTS ix_tickhistorydb_date ON Tickhistorydb (histdate);
CREATE INDEX IF NOT EXISTS ix_tickhistorydb_user ON Tickhistorydb (userid);

-- A movement's life: one number for the save of a movement and every later row of it, so the
-- rows of a movement id tell one movement from a later one that took the same id.
-- (The loader runs an ADD COLUMN only where the table lacks the column.)
ALTER TABLE Tickhistorydb ADD COLUMN lifeid integer;
CREATE INDEX IF NOT EXISTS ix_tickhistorydb_life ON Tickhistorydb (lifeid);

-- Running sums of the stock reports, per party and ticket kind (Ticksumdb) and per party
-- over all its kinds (Tickpartysumdb): the agency's side (its movements, the tickets sent to it
-- and returned by it, and what is still there) and the holder's side (its movements, the
-- tickets entered from it, delivered back to it, taken back from it after a delivery, and what
-- is not delivered back), summed as the reports sum the movements. Kept by triggers in the
-- transaction of every write of Tickserialdb, whoever writes it; filled from the movements when
-- the tables are made on an existing stock. A movement of no kind counts under the kind ''.
-- The stock audit checks the sums against the movements and the tickets; "Quillon
-- --rebuild-sums" builds them again from the movements.
CREATE TABLE IF NOT EXISTS Ticksumdb (
    custcode varchar(5) NOT NULL,
    Tkind varchar(5) NOT NULL,
    agencymoves integer NOT NULL DEFAULT 0,
    Tnumsend integer NOT NULL DEFAULT 0,
    Tnumback integer NOT NULL DEFAULT 0,
    agencyleft integer NOT NULL DEFAULT 0,
    holdermoves integer NOT NULL DEFAULT 0,
    Tnumin integer NOT NULL DEFAULT 0,
    Tnumout integer NOT NULL DEFAULT 0,
    Tnumtaken integer NOT NULL DEFAULT 0,
    holderleft integer NOT NULL DEFAULT 0,
    CONSTRAINT uq_ticksumdb_party UNIQUE (custcode, Tkind)
);

CREATE TABLE IF NOT EXISTS Tickpartysumdb (
    custcode varchar(5) NOT NULL,
    agencymoves integer NOT NULL DEFAULT 0,
    Tnumsend integer NOT NULL DEFAULT 0,
    Tnumback integer NOT NULL DEFAULT 0,
    agencyleft integer NOT NULL DEFAULT 0,
    holdermoves integer NOT NULL DEFAULT 0,
    Tnumin integer NOT NULL DEFAULT 0,
    Tnumout integer NOT NULL DEFAULT 0,
    Tnumtaken integer NOT NULL DEFAULT 0,
    holderleft integer NOT NULL DEFAULT 0,
    CONSTRAINT uq_tickpartysumdb_party UNIQUE (custcode)
);

-- (A trigger's body ends with the line "END;". Made again each time, so its body is always
-- this one.)
DROP TRIGGER IF EXISTS tr_tickserialdb_sums_insert;
DROP TRIGGER IF EXISTS tr_tickserialdb_sums_delete;
DROP TRIGGER IF EXISTS tr_tickserialdb_sums_update;
CREATE TRIGGER tr_tickserialdb_sums_insert AFTER INSERT ON Tickserialdb
BEGIN
    INSERT INTO Ticksumdb (custcode, Tkind, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
    SELECT CASE WHEN f.a = 1 THEN NEW.custcode ELSE NEW.Tickercode END, coalesce(NEW.Tkind, ''),
        f.a, f.a * coalesce(NEW.Tnumsend, 0), f.a * coalesce(NEW.Tnumback, 0),
        f.a * (coalesce(NEW.Tnumsend, 0) - coalesce(NEW.Tnumback, 0)),
        f.h, f.h * coalesce(NEW.Tnumin, 0), f.h * coalesce(NEW.Tnumout, 0), f.h * coalesce(NEW.Tnumback, 0),
        f.h * (coalesce(NEW.Tnumin, 0) - coalesce(NEW.Tnumout, 0) + coalesce(NEW.Tnumback, 0))
    FROM (SELECT CASE WHEN NEW.artkind BETWEEN 21 AND 31 AND NOT (NEW.artkind = 31 AND NEW.custcode = coalesce(NEW.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN NEW.artkind = 11 OR NEW.artkind = 41 OR (NEW.artkind = 31 AND NEW.custcode = NEW.Tickercode) THEN 1 ELSE 0 END AS h) f
    WHERE (f.a = 1 AND NEW.custcode IS NOT NULL) OR (f.h = 1 AND NEW.Tickercode IS NOT NULL)
    ON CONFLICT (custcode, Tkind) DO UPDATE SET agencymoves = agencymoves + excluded.agencymoves,
        Tnumsend = Tnumsend + excluded.Tnumsend, Tnumback = Tnumback + excluded.Tnumback,
        agencyleft = agencyleft + excluded.agencyleft, holdermoves = holdermoves + excluded.holdermoves,
        Tnumin = Tnumin + excluded.Tnumin, Tnumout = Tnumout + excluded.Tnumout,
        Tnumtaken = Tnumtaken + excluded.Tnumtaken, holderleft = holderleft + excluded.holderleft;
    INSERT INTO Tickpartysumdb (custcode, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
    SELECT CASE WHEN f.a = 1 THEN NEW.custcode ELSE NEW.Tickercode END,
        f.a, f.a * coalesce(NEW.Tnumsend, 0), f.a * coalesce(NEW.Tnumback, 0),
        f.a * (coalesce(NEW.Tnumsend, 0) - coalesce(NEW.Tnumback, 0)),
        f.h, f.h * coalesce(NEW.Tnumin, 0), f.h * coalesce(NEW.Tnumout, 0), f.h * coalesce(NEW.Tnumback, 0),
        f.h * (coalesce(NEW.Tnumin, 0) - coalesce(NEW.Tnumout, 0) + coalesce(NEW.Tnumback, 0))
    FROM (SELECT CASE WHEN NEW.artkind BETWEEN 21 AND 31 AND NOT (NEW.artkind = 31 AND NEW.custcode = coalesce(NEW.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN NEW.artkind = 11 OR NEW.artkind = 41 OR (NEW.artkind = 31 AND NEW.custcode = NEW.Tickercode) THEN 1 ELSE 0 END AS h) f
    WHERE (f.a = 1 AND NEW.custcode IS NOT NULL) OR (f.h = 1 AND NEW.Tickercode IS NOT NULL)
    ON CONFLICT (custcode) DO UPDATE SET agencymoves = agencymoves + excluded.agencymoves,
        Tnumsend = Tnumsend + excluded.Tnumsend, Tnumback = Tnumback + excluded.Tnumback,
        agencyleft = agencyleft + excluded.agencyleft, holdermoves = holdermoves + excluded.holdermoves,
        Tnumin = Tnumin + excluded.Tnumin, Tnumout = Tnumout + excluded.Tnumout,
        Tnumtaken = Tnumtaken + excluded.Tnumtaken, holderleft = holderleft + excluded.holderleft;
END;

CREATE TRIGGER tr_tickserialdb_sums_delete AFTER DELETE ON Tickserialdb
BEGIN
    INSERT INTO Ticksumdb (custcode, Tkind, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
    SELECT CASE WHEN f.a = 1 THEN OLD.custcode ELSE OLD.Tickercode END, coalesce(OLD.Tkind, ''),
        -f.a, -f.a * coalesce(OLD.Tnumsend, 0), -f.a * coalesce(OLD.Tnumback, 0),
        -f.a * (coalesce(OLD.Tnumsend, 0) - coalesce(OLD.Tnumback, 0)),
        -f.h, -f.h * coalesce(OLD.Tnumin, 0), -f.h * coalesce(OLD.Tnumout, 0), -f.h * coalesce(OLD.Tnumback, 0),
        -f.h * (coalesce(OLD.Tnumin, 0) - coalesce(OLD.Tnumout, 0) + coalesce(OLD.Tnumback, 0))
    FROM (SELECT CASE WHEN OLD.artkind BETWEEN 21 AND 31 AND NOT (OLD.artkind = 31 AND OLD.custcode = coalesce(OLD.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN OLD.artkind = 11 OR OLD.artkind = 41 OR (OLD.artkind = 31 AND OLD.custcode = OLD.Tickercode) THEN 1 ELSE 0 END AS h) f
    WHERE (f.a = 1 AND OLD.custcode IS NOT NULL) OR (f.h = 1 AND OLD.Tickercode IS NOT NULL)
    ON CONFLICT (custcode, Tkind) DO UPDATE SET agencymoves = agencymoves + excluded.agencymoves,
        Tnumsend = Tnumsend + excluded.Tnumsend, Tnumback = Tnumback + excluded.Tnumback,
        agencyleft = agencyleft + excluded.agencyleft, holdermoves = holdermoves + excluded.holdermoves,
        Tnumin = Tnumin + excluded.Tnumin, Tnumout = Tnumout + excluded.Tnumout,
        Tnumtaken = Tnumtaken + excluded.Tnumtaken, holderleft = holderleft + excluded.holderleft;
    INSERT INTO Tickpartysumdb (custcode, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
    SELECT CASE WHEN f.a = 1 THEN OLD.custcode ELSE OLD.Tickercode END,
        -f.a, -f.a * coalesce(OLD.Tnumsend, 0), -f.a * coalesce(OLD.Tnumback, 0),
        -f.a * (coalesce(OLD.Tnumsend, 0) - coalesce(OLD.Tnumback, 0)),
        -f.h, -f.h * coalesce(OLD.Tnumin, 0), -f.h * coalesce(OLD.Tnumout, 0), -f.h * coalesce(OLD.Tnumback, 0),
        -f.h * (coalesce(OLD.Tnumin, 0) - coalesce(OLD.Tnumout, 0) + coalesce(OLD.Tnumback, 0))
    FROM (SELECT CASE WHEN OLD.artkind BETWEEN 21 AND 31 AND NOT (OLD.artkind = 31 AND OLD.custcode = coalesce(OLD.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN OLD.artkind = 11 OR OLD.artkind = 41 OR (OLD.artkind = 31 AND OLD.custcode = OLD.Tickercode) THEN 1 ELSE 0 END AS h) f
    WHERE (f.a = 1 AND OLD.custcode IS NOT NULL) OR (f.h = 1 AND OLD.Tickercode IS NOT NULL)
    ON CONFLICT (custcode) DO UPDATE SET agencymoves = agencymoves + excluded.agencymoves,
        Tnumsend = Tnumsend + excluded.Tnumsend, Tnumback = Tnumback + excluded.Tnumback,
        agencyleft = agencyleft + excluded.agencyleft, holdermoves = holdermoves + excluded.holdermoves,
        Tnumin = Tnumin + excluded.Tnumin, Tnumout = Tnumout + excluded.Tnumout,
        Tnumtaken = Tnumtaken + excluded.Tnumtaken, holderleft = holderleft + excluded.holderleft;
END;

CREATE TRIGGER tr_tickserialdb_sums_update
AFTER UPDATE OF artkind, Tkind, Tickercode, custcode, Tnumin, Tnumsend, Tnumback, Tnumout ON Tickserialdb
BEGIN
    INSERT INTO Ticksumdb (custcode, Tkind, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
    SELECT CASE WHEN f.a = 1 THEN OLD.custcode ELSE OLD.Tickercode END, coalesce(OLD.Tkind, ''),
        -f.a, -f.a * coalesce(OLD.Tnumsend, 0), -f.a * coalesce(OLD.Tnumback, 0),
        -f.a * (coalesce(OLD.Tnumsend, 0) - coalesce(OLD.Tnumback, 0)),
        -f.h, -f.h * coalesce(OLD.Tnumin, 0), -f.h * coalesce(OLD.Tnumout, 0), -f.h * coalesce(OLD.Tnumback, 0),
        -f.h * (coalesce(OLD.Tnumin, 0) - coalesce(OLD.Tnumout, 0) + coalesce(OLD.Tnumback, 0))
    FROM (SELECT CASE WHEN OLD.artkind BETWEEN 21 AND 31 AND NOT (OLD.artkind = 31 AND OLD.custcode = coalesce(OLD.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN OLD.artkind = 11 OR OLD.artkind = 41 OR (OLD.artkind = 31 AND OLD.custcode = OLD.Tickercode) THEN 1 ELSE 0 END AS h) f
    WHERE (f.a = 1 AND OLD.custcode IS NOT NULL) OR (f.h = 1 AND OLD.Tickercode IS NOT NULL)
    ON CONFLICT (custcode, Tkind) DO UPDATE SET agencymoves = agencymoves + excluded.agencymoves,
        Tnumsend = Tnumsend + excluded.Tnumsend, Tnumback = Tnumback + excluded.Tnumback,
        agencyleft = agencyleft + excluded.agencyleft, holdermoves = holdermoves + excluded.holdermoves,
        Tnumin = Tnumin + excluded.Tnumin, Tnumout = Tnumout + excluded.Tnumout,
        Tnumtaken = Tnumtaken + excluded.Tnumtaken, holderleft = holderleft + excluded.holderleft;
    INSERT INTO Tickpartysumdb (custcode, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
    SELECT CASE WHEN f.a = 1 THEN OLD.custcode ELSE OLD.Tickercode END,
        -f.a, -f.a * coalesce(OLD.Tnumsend, 0), -f.a * coalesce(OLD.Tnumback, 0),
        -f.a * (coalesce(OLD.Tnumsend, 0) - coalesce(OLD.Tnumback, 0)),
        -f.h, -f.h * coalesce(OLD.Tnumin, 0), -f.h * coalesce(OLD.Tnumout, 0), -f.h * coalesce(OLD.Tnumback, 0),
        -f.h * (coalesce(OLD.Tnumin, 0) - coalesce(OLD.Tnumout, 0) + coalesce(OLD.Tnumback, 0))
    FROM (SELECT CASE WHEN OLD.artkind BETWEEN 21 AND 31 AND NOT (OLD.artkind = 31 AND OLD.custcode = coalesce(OLD.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN OLD.artkind = 11 OR OLD.artkind = 41 OR (OLD.artkind = 31 AND OLD.custcode = OLD.Tickercode) THEN 1 ELSE 0 END AS h) f
    WHERE (f.a = 1 AND OLD.custcode IS NOT NULL) OR (f.h = 1 AND OLD.Tickercode IS NOT NULL)
    ON CONFLICT (custcode) DO UPDATE SET agencymoves = agencymoves + excluded.agencymoves,
        Tnumsend = Tnumsend + excluded.Tnumsend, Tnumback = Tnumback + excluded.Tnumback,
        agencyleft = agencyleft + excluded.agencyleft, holdermoves = holdermoves + excluded.holdermoves,
        Tnumin = Tnumin + excluded.Tnumin, Tnumout = Tnumout + excluded.Tnumout,
        Tnumtaken = Tnumtaken + excluded.Tnumtaken, holderleft = holderleft + excluded.holderleft;
    INSERT INTO Ticksumdb (custcode, Tkind, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
    SELECT CASE WHEN f.a = 1 THEN NEW.custcode ELSE NEW.Tickercode END, coalesce(NEW.Tkind, ''),
        f.a, f.a * coalesce(NEW.Tnumsend, 0), f.a * coalesce(NEW.Tnumback, 0),
        f.a * (coalesce(NEW.Tnumsend, 0) - coalesce(NEW.Tnumback, 0)),
        f.h, f.h * coalesce(NEW.Tnumin, 0), f.h * coalesce(NEW.Tnumout, 0), f.h * coalesce(NEW.Tnumback, 0),
        f.h * (coalesce(NEW.Tnumin, 0) - coalesce(NEW.Tnumout, 0) + coalesce(NEW.Tnumback, 0))
    FROM (SELECT CASE WHEN NEW.artkind BETWEEN 21 AND 31 AND NOT (NEW.artkind = 31 AND NEW.custcode = coalesce(NEW.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN NEW.artkind = 11 OR NEW.artkind = 41 OR (NEW.artkind = 31 AND NEW.custcode = NEW.Tickercode) THEN 1 ELSE 0 END AS h) f
    WHERE (f.a = 1 AND NEW.custcode IS NOT NULL) OR (f.h = 1 AND NEW.Tickercode IS NOT NULL)
    ON CONFLICT (custcode, Tkind) DO UPDATE SET agencymoves = agencymoves + excluded.agencymoves,
        Tnumsend = Tnumsend + excluded.Tnumsend, Tnumback = Tnumback + excluded.Tnumback,
        agencyleft = agencyleft + excluded.agencyleft, holdermoves = holdermoves + excluded.holdermoves,
        Tnumin = Tnumin + excluded.Tnumin, Tnumout = Tnumout + excluded.Tnumout,
        Tnumtaken = Tnumtaken + excluded.Tnumtaken, holderleft = holderleft + excluded.holderleft;
    INSERT INTO Tickpartysumdb (custcode, agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, Tnumout, Tnumtaken, holderleft)
    SELECT CASE WHEN f.a = 1 THEN NEW.custcode ELSE NEW.Tickercode END,
        f.a, f.a * coalesce(NEW.Tnumsend, 0), f.a * coalesce(NEW.Tnumback, 0),
        f.a * (coalesce(NEW.Tnumsend, 0) - coalesce(NEW.Tnumback, 0)),
        f.h, f.h * coalesce(NEW.Tnumin, 0), f.h * coalesce(NEW.Tnumout, 0), f.h * coalesce(NEW.Tnumback, 0),
        f.h * (coalesce(NEW.Tnumin, 0) - coalesce(NEW.Tnumout, 0) + coalesce(NEW.Tnumback, 0))
    FROM (SELECT CASE WHEN NEW.artkind BETWEEN 21 AND 31 AND NOT (NEW.artkind = 31 AND NEW.custcode = coalesce(NEW.Tickercode, '')) THEN 1 ELSE 0 END AS a, CASE WHEN NEW.artkind = 11 OR NEW.artkind = 41 OR (NEW.artkind = 31 AND NEW.custcode = NEW.Tickercode) THEN 1 ELSE 0 END AS h) f
    WHERE (f.a = 1 AND NEW.custcode IS NOT NULL) OR (f.h = 1 AND NEW.Tickercode IS NOT NULL)
    ON CONFLICT (custcode) DO UPDATE SET agencymoves = agencymoves + excluded.agencymoves,
        Tnumsend = Tnumsend + excluded.Tnumsend, Tnumback = Tnumback + excluded.Tnumback,
        agencyleft = agencyleft + excluded.agencyleft, holdermoves = holdermoves + excluded.holdermoves,
        Tnumin = Tnumin + excluded.Tnumin, Tnumout = Tnumout + excluded.Tnumout,
        Tnumtaken = Tnumtaken + excluded.Tnumtaken, holderleft = holderleft + excluded.holderleft;
END;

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
DROP INDEX IF EXISTS ix_tickserialdb_agency_kind;
DROP INDEX IF EXISTS ix_tickserialdb_holder_kind;
CREATE INDEX IF NOT EXISTS ix_tickserialdb_agency_moves ON Tickserialdb (custcode, Tkind, Tickfnum, artid, artkind, Tickercode);
-- A holder's own movements (entries, deliveries back, its returns) are a few of those that
-- name it (every sending of its tickets does): their index holds only them, so the holder's
-- list of one kind counts and reads its own movements and steps over no sending. The
-- condition is the report's own, as it writes it (SQLite takes the index for a query that
-- carries the same condition).
DROP INDEX IF EXISTS ix_tickserialdb_holder_moves;
CREATE INDEX IF NOT EXISTS ix_tickserialdb_holder_own ON Tickserialdb (Tickercode, Tkind, Tickfnum, artid, artkind, custcode) WHERE artkind = 11 OR artkind = 41 OR (artkind = 31 AND custcode = Tickercode);
-- (The agency's lists leave out its own tickets as a holder: the holder is in the agency's
-- indexes, which replace the ones without it.)
DROP INDEX IF EXISTS ix_ticketdb_agency_serial;
DROP INDEX IF EXISTS ix_ticketdb_agency_kind;
CREATE INDEX IF NOT EXISTS ix_ticketdb_at_agency ON Ticketdb (custcode, Ticknum, Tkind, Tickercode, waysold);
CREATE INDEX IF NOT EXISTS ix_ticketdb_at_agency_kind ON Ticketdb (custcode, Tkind, Ticknum, Tickercode, waysold);
CREATE INDEX IF NOT EXISTS ix_ticketdb_holder_serial ON Ticketdb (Tickercode, Ticknum, Tkind, custcode, waysold);
CREATE INDEX IF NOT EXISTS ix_ticketdb_holder_kind ON Ticketdb (Tickercode, Tkind, Ticknum, custcode, waysold);

-- E-ticket allocation: the allocation list is read a page at a time by first number (the id
-- breaks ties), and filtered by receiver in the same order
CREATE INDEX IF NOT EXISTS ix_etickserialdb_efnum_id ON Etickserialdb (Efnum, id);
CREATE INDEX IF NOT EXISTS ix_etickserialdb_custcode ON Etickserialdb (custcode, Efnum, id);

-- Other agencies' tickets: the list of Ticketagdb is read a page at a time in serial order or in
-- the order of a clicked title (ties by serial and kind), and a serial is found by its index.
CREATE INDEX IF NOT EXISTS ix_ticketagdb_ticknum ON Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold);
CREATE INDEX IF NOT EXISTS ix_ticketagdb_custcode ON Ticketagdb (custcode, Ticknum, Tkind);
CREATE INDEX IF NOT EXISTS ix_ticketagdb_waysold ON Ticketagdb (waysold, Ticknum, Tkind);

-- ---- Stock overview, ticket ageing and low-stock warnings ----
-- Low-stock thresholds: one row per agency with a threshold of its own, and the default for
-- every other agency under the empty code.
CREATE TABLE IF NOT EXISTS Ticklowstockdb (
    custcode varchar(5) NOT NULL PRIMARY KEY,
    threshold integer NOT NULL
);
-- Ticket ageing: the tickets outside the company's stock counted per holder-now and placing
-- movement from the index alone.
CREATE INDEX IF NOT EXISTS ix_ticketdb_placed ON Ticketdb (custcode, serialid, Tickercode);
-- ... and the date of each placing movement read from an index.
CREATE INDEX IF NOT EXISTS ix_tickserialdb_placing ON Tickserialdb (artid, artkind, artdate);
-- Ageing counts: the tickets per holder-now and placing movement, and of those the ones held by
-- their own holder, as the ticket ageing groups them (a ticket without a movement under a
-- serialid of NULL, one without a holder-now not at all). The movement recorder keeps them in
-- the transaction of every write of its tickets; filled from the tickets when the table is made
-- on an existing stock. The stock audit checks them against the tickets; "Quillon
-- --rebuild-sums" counts them again (a stock whose tickets the host wrote).
CREATE TABLE IF NOT EXISTS Tickageingdb (
    custcode varchar(5) NOT NULL,
    serialid integer,
    tickets integer NOT NULL DEFAULT 0,
    owntickets integer NOT NULL DEFAULT 0,
    CONSTRAINT uq_tickageingdb_placed UNIQUE (custcode, serialid)
);
INSERT INTO Tickageingdb (custcode, serialid, tickets, owntickets)
SELECT custcode, serialid, count(*), sum(CASE WHEN custcode = Tickercode THEN 1 ELSE 0 END)
FROM Ticketdb WHERE custcode IS NOT NULL AND NOT EXISTS (SELECT 1 FROM Tickageingdb)
GROUP BY custcode, serialid;
