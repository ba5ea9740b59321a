-- A small demonstration installation, the same on every backend.
-- The company C1 holds blank tickets of two kinds (T1 domestic, T2 international) from two
-- airlines, and sends them to three agencies. Users
--   1 administrator, every right (the host hands it over as administrator)
--   2 clerk, may add a movement and open the operations and e-ticket windows
--   3 viewer, may only open the operations window
--   4 a user without any right
-- The host keeps these tables; the program writes none of them except deleting from Ticketagdb.

INSERT INTO paramdb (companycode, companyname, companykind, appver) VALUES ('C1', 'آژانس مسافرتی نمونه', 'آژانس', '12.4.4');

INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('C1', 'آژانس مسافرتی نمونه', 0, 'آژانس مسافرتي');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('0', 'متفرقه', 3, 'ساير');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('AG1', 'آژانس پرواز آبی', 0, 'آژانس مسافرتي');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('AG2', 'آژانس سفرهای ستاره', 0, 'آژانس مسافرتي');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('AG3', 'آژانس گردشگری البرز', 0, 'آژانس مسافرتي');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('AIR1', 'شرکت هواپیمایی آسمان نمونه', 1, 'شرکت هواپيمايي');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('AIR2', 'شرکت هواپیمایی خلیج', 1, 'شرکت هواپيمايي');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('H1', 'هتل پارسیان نمونه', 2, 'هتل');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('T1', 'بلیت داخلی', 3, 'ساير');
INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES ('T2', 'بلیت خارجی', 3, 'ساير');

INSERT INTO userdb (userid, name) VALUES (1, 'مدیر سیستم');
INSERT INTO userdb (userid, name) VALUES (2, 'مریم کاظمی');
INSERT INTO userdb (userid, name) VALUES (3, 'علی رضایی');
INSERT INTO userdb (userid, name) VALUES (4, 'حسین احمدی');

INSERT INTO userrolsdb (userid, curact, addright, editright, deleteright, openright) VALUES (1, 'Tick', 1, 1, 1, 1);
INSERT INTO userrolsdb (userid, curact, addright, editright, deleteright, openright) VALUES (1, 'netconf', 1, 1, 1, 1);
INSERT INTO userrolsdb (userid, curact, addright, editright, deleteright, openright) VALUES (2, 'Tick', 1, 0, 0, 1);
INSERT INTO userrolsdb (userid, curact, addright, editright, deleteright, openright) VALUES (2, 'netconf', 0, 1, 0, 0);
INSERT INTO userrolsdb (userid, curact, addright, editright, deleteright, openright) VALUES (3, 'Tick', 0, 0, 0, 1);
INSERT INTO userrolsdb (userid, curact, addright, editright, deleteright, openright) VALUES (4, 'Tick', 0, 0, 0, 0);
INSERT INTO userrolsdb (userid, curact, addright, editright, deleteright, openright) VALUES (4, 'netconf', 0, 0, 0, 0);

INSERT INTO Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold) VALUES (1000105, 'T1', 'AIR1', 'AG3', 0);
INSERT INTO Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold) VALUES (1000106, 'T1', 'AIR1', 'AG3', 1);
INSERT INTO Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold) VALUES (1000107, 'T1', 'AIR1', 'AG3', 0);
INSERT INTO Ticketagdb (Ticknum, Tkind, Tickercode, custcode, waysold) VALUES (4000000012, 'T2', 'AIR2', 'AG2', 0);

INSERT INTO selw (Ticknum, Tkind, seldate, selercode, name, kind, alcode, flnum, fldate, sourcecode, destcode, userid) VALUES (1000106, 'T1', '1403/05/12', 'AG3', 'رضا محمدی', 'بزرگسال', 'AIR1', '452', '1403/05/20', 'THR', 'MHD', 2);
