-- The demonstration stock: a few movements of the demo installation (demo.sql) and the ticket
-- rows they leave, written as the program itself records them, so the stock check holds.
--   1 entry of T1 1000001-1000040 from AIR1       5 return of T1 1000006-1000010 from AG1
--   2 entry of T2 4000000101-4000000120 from AIR2 6 sending of T2 4000000101-4000000108 to AG3
--   3 sending of T1 1000001-1000010 to AG1        7 delivery of T1 1000036-1000040 back to AIR1
--   4 sending of T1 1000011-1000025 to AG2
-- Now at AG1: T1 1000001-1000005; at AG2: T1 1000011-1000025; at AG3: T2 4000000101-4000000108;
-- in the company's stock: T1 1000006-1000010 and 1000026-1000035, T2 4000000109-4000000120;
-- back with AIR1: T1 1000036-1000040.
-- Loaded by the demo host after demo.sql; the tests build on demo.sql alone and record
-- movements of their own.

INSERT INTO Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, Tickfnum, Ticklnum, artkind, Tnumin, refer) VALUES (1, '1403/01/15', 'T1', 'AIR1', 'C1', 1000001, 1000040, 11, 40, 'R101');
INSERT INTO Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, Tickfnum, Ticklnum, artkind, Tnumin, refer) VALUES (2, '1403/01/20', 'T2', 'AIR2', 'C1', 4000000101, 4000000120, 11, 20, 'R102');
INSERT INTO Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, Tickfnum, Ticklnum, artkind, Tnumsend, refer) VALUES (3, '1403/02/03', 'T1', 'AIR1', 'AG1', 1000001, 1000010, 21, 10, 'R103');
INSERT INTO Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, Tickfnum, Ticklnum, artkind, Tnumsend, refer) VALUES (4, '1403/02/10', 'T1', 'AIR1', 'AG2', 1000011, 1000025, 21, 15, 'R104');
INSERT INTO Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, Tickfnum, Ticklnum, artkind, Tnumback, refer) VALUES (5, '1403/02/25', 'T1', 'AIR1', 'AG1', 1000006, 1000010, 31, 5, 'R105');
INSERT INTO Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, Tickfnum, Ticklnum, artkind, Tnumsend, refer) VALUES (6, '1403/03/05', 'T2', 'AIR2', 'AG3', 4000000101, 4000000108, 21, 8, 'R106');
INSERT INTO Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, Tickfnum, Ticklnum, artkind, Tnumout, refer) VALUES (7, '1403/03/18', 'T1', 'AIR1', 'C1', 1000036, 1000040, 41, 5, 'R107');

-- T1 1000001-1000005: with AG1, last moved by movement 3
INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid, act) VALUES
    (1000001, 'T1', 'AIR1', 'AG1', 3, 21), (1000002, 'T1', 'AIR1', 'AG1', 3, 21), (1000003, 'T1', 'AIR1', 'AG1', 3, 21), (1000004, 'T1', 'AIR1', 'AG1', 3, 21),
    (1000005, 'T1', 'AIR1', 'AG1', 3, 21);
-- T1 1000006-1000010: with C1, last moved by movement 5
INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid, act) VALUES
    (1000006, 'T1', 'AIR1', 'C1', 5, 31), (1000007, 'T1', 'AIR1', 'C1', 5, 31), (1000008, 'T1', 'AIR1', 'C1', 5, 31), (1000009, 'T1', 'AIR1', 'C1', 5, 31),
    (1000010, 'T1', 'AIR1', 'C1', 5, 31);
-- T1 1000011-1000025: with AG2, last moved by movement 4
INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid, act) VALUES
    (1000011, 'T1', 'AIR1', 'AG2', 4, 21), (1000012, 'T1', 'AIR1', 'AG2', 4, 21), (1000013, 'T1', 'AIR1', 'AG2', 4, 21), (1000014, 'T1', 'AIR1', 'AG2', 4, 21),
    (1000015, 'T1', 'AIR1', 'AG2', 4, 21), (1000016, 'T1', 'AIR1', 'AG2', 4, 21), (1000017, 'T1', 'AIR1', 'AG2', 4, 21), (1000018, 'T1', 'AIR1', 'AG2', 4, 21),
    (1000019, 'T1', 'AIR1', 'AG2', 4, 21), (1000020, 'T1', 'AIR1', 'AG2', 4, 21), (1000021, 'T1', 'AIR1', 'AG2', 4, 21), (1000022, 'T1', 'AIR1', 'AG2', 4, 21),
    (1000023, 'T1', 'AIR1', 'AG2', 4, 21), (1000024, 'T1', 'AIR1', 'AG2', 4, 21), (1000025, 'T1', 'AIR1', 'AG2', 4, 21);
-- T1 1000026-1000035: with C1, last moved by movement 1
INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid, act) VALUES
    (1000026, 'T1', 'AIR1', 'C1', 1, NULL), (1000027, 'T1', 'AIR1', 'C1', 1, NULL), (1000028, 'T1', 'AIR1', 'C1', 1, NULL), (1000029, 'T1', 'AIR1', 'C1', 1, NULL),
    (1000030, 'T1', 'AIR1', 'C1', 1, NULL), (1000031, 'T1', 'AIR1', 'C1', 1, NULL), (1000032, 'T1', 'AIR1', 'C1', 1, NULL), (1000033, 'T1', 'AIR1', 'C1', 1, NULL),
    (1000034, 'T1', 'AIR1', 'C1', 1, NULL), (1000035, 'T1', 'AIR1', 'C1', 1, NULL);
-- T1 1000036-1000040: with AIR1, last moved by movement 7
INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid, act) VALUES
    (1000036, 'T1', 'AIR1', 'AIR1', 7, 41), (1000037, 'T1', 'AIR1', 'AIR1', 7, 41), (1000038, 'T1', 'AIR1', 'AIR1', 7, 41), (1000039, 'T1', 'AIR1', 'AIR1', 7, 41),
    (1000040, 'T1', 'AIR1', 'AIR1', 7, 41);
-- T2 4000000101-4000000108: with AG3, last moved by movement 6
INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid, act) VALUES
    (4000000101, 'T2', 'AIR2', 'AG3', 6, 21), (4000000102, 'T2', 'AIR2', 'AG3', 6, 21), (4000000103, 'T2', 'AIR2', 'AG3', 6, 21), (4000000104, 'T2', 'AIR2', 'AG3', 6, 21),
    (4000000105, 'T2', 'AIR2', 'AG3', 6, 21), (4000000106, 'T2', 'AIR2', 'AG3', 6, 21), (4000000107, 'T2', 'AIR2', 'AG3', 6, 21), (4000000108, 'T2', 'AIR2', 'AG3', 6, 21);
-- T2 4000000109-4000000120: with C1, last moved by movement 2
INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid, act) VALUES
    (4000000109, 'T2', 'AIR2', 'C1', 2, NULL), (4000000110, 'T2', 'AIR2', 'C1', 2, NULL), (4000000111, 'T2', 'AIR2', 'C1', 2, NULL), (4000000112, 'T2', 'AIR2', 'C1', 2, NULL),
    (4000000113, 'T2', 'AIR2', 'C1', 2, NULL), (4000000114, 'T2', 'AIR2', 'C1', 2, NULL), (4000000115, 'T2', 'AIR2', 'C1', 2, NULL), (4000000116, 'T2', 'AIR2', 'C1', 2, NULL),
    (4000000117, 'T2', 'AIR2', 'C1', 2, NULL), (4000000118, 'T2', 'AIR2', 'C1', 2, NULL), (4000000119, 'T2', 'AIR2', 'C1', 2, NULL), (4000000120, 'T2', 'AIR2', 'C1', 2, NULL);

-- More of the company's ticket kinds registered by the host for other agencies.
INSERT INTO Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold) VALUES (4000000051, 'T2', 'AIR2', 'AG1', 0);
INSERT INTO Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold) VALUES (4000000052, 'T2', 'AIR2', 'AG1', 1);
INSERT INTO Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold) VALUES (1000301, 'T1', 'AIR1', 'AG2', 0);

-- The ageing counts of these tickets, as the program keeps them with its movements.
DELETE FROM Tickageingdb;
INSERT INTO Tickageingdb (custcode, serialid, tickets, owntickets)
SELECT custcode, serialid, count(*), sum(CASE WHEN custcode = Tickercode THEN 1 ELSE 0 END)
FROM Ticketdb WHERE custcode IS NOT NULL GROUP BY custcode, serialid;
