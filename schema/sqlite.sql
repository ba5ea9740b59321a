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

CREATE INDEX IF NOT EXISTS ix_ticketdb_serialid ON Ticketdb (serialid);
CREATE INDEX IF NOT EXISTS ix_ticketdb_custcode ON Ticketdb (custcode);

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

-- Stock reports: the sums of one agency or holder by kind and its movements of one kind read
-- by index; the tickets at an agency, or of a holder and not delivered back, read and counted
-- a page at a time in serial order, of every kind or of one, all, blank or sold.
CREATE INDEX IF NOT EXISTS ix_tickserialdb_agency_kind ON Tickserialdb (custcode, Tkind, Tickfnum, artid);
CREATE INDEX IF NOT EXISTS ix_tickserialdb_holder_kind ON Tickserialdb (Tickercode, Tkind, Tickfnum, artid);
CREATE INDEX IF NOT EXISTS ix_ticketdb_agency_serial ON Ticketdb (custcode, Ticknum, Tkind, waysold);
CREATE INDEX IF NOT EXISTS ix_ticketdb_agency_kind ON Ticketdb (custcode, Tkind, Ticknum, waysold);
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
