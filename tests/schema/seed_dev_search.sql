-- Fixture of the device searches, the device-type catalogue and the
-- sysObjectID lookups; loaded without seed.sql.
--
-- Devices (maintype 1) and what they are for:
--   devid       type  version  notes
--   0           400   -        the lowest id
--   10          100   "1"      IP 10.1.0.10, port 161, sysObjectID P.1 (P = 1.3.6.1.4.1.9)
--   11          100   "07"     joins version 7, yet is not the text "7"
--   12          100   "7"      shares 10.1.0.10 with device 10, port 162, two IP rows
--   13          200   "1"      sysObjectID is the whole list of catalogue row (200, 1)
--   14          300   "1"      no catalogue row; a MAC with a quote and one with '['
--   16          800   "2"      two catalogue rows of its type carry its sysObjectID;
--                              a MAC with a backslash
--   17          100   "v1"     a version that is no number; the MAC of 16 without
--                              its backslash, and one that reads as injected SQL
--   2147483647  200   -        the largest positive id
--   2147483648  200   -        stored as -2147483648
--   4294967290  200   -        stored as -6
--   4294967295  200   "1"      stored as -1; sysObjectID P.1, which its type does not list
-- Resource 15 (maintype 2, type 100, version "1") is no device, but the
-- daemon-process search and the id range do not ask for maintype.

insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, inumber) values
    ('NE=0', 2000, 0, 'dev-0', 1, 400, 0),
    ('NE=10', 2010, 10, 'dev-10', 1, 100, 10),
    ('NE=11', 2011, 11, 'dev-11', 1, 100, 11),
    ('NE=12', 2012, 12, 'dev-12', 1, 100, 12),
    ('NE=13', 2013, 13, 'dev-13', 1, 200, 13),
    ('NE=14', 2014, 14, 'dev-14', 1, 300, 14),
    ('NE=14,card=1', 2015, 15, 'card-15', 2, 100, 15),
    ('NE=16', 2016, 16, 'dev-16', 1, 800, 16),
    ('NE=17', 2017, 17, 'dev-17', 1, 100, 17),
    ('NE=2147483647', 2018, 2147483647, 'dev-max-signed', 1, 200, 18),
    ('NE=2147483648', 2019, -2147483648, 'dev-min-signed', 1, 200, 19),
    ('NE=4294967290', 2020, -6, 'dev-minus-6', 1, 200, 20),
    ('NE=4294967295', 2021, -1, 'dev-minus-1', 1, 200, 21);

-- Attribute ids: 1 IP address, 5 port, 20 MAC address, 30 label, 31 version
-- id, 81 sysObjectID, 83 detail version. The rows whose values are no number
-- sit beside the version rows of the same type, which the catalogue join must
-- pass over.
insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, attrgid) values
    (2010, 10, 1, 100, 1, '10.1.0.10', 0),
    (2010, 10, 1, 100, 5, '161', 0),
    (2010, 10, 1, 100, 20, 'aa:bb:cc:00:00:10', 0),
    (2010, 10, 1, 100, 30, 'x', 0),
    (2010, 10, 1, 100, 31, '1', 0),
    (2010, 10, 1, 100, 81, '1.3.6.1.4.1.9.1', 0),
    (2010, 10, 1, 100, 83, 'release 1.0', 0),
    (2011, 11, 1, 100, 1, '10.1.0.11', 0),
    (2011, 11, 1, 100, 31, '07', 0),
    (2012, 12, 1, 100, 1, '10.1.0.10', 0),
    (2012, 12, 1, 100, 1, '10.1.0.12', 0),
    (2012, 12, 1, 100, 5, '162', 0),
    (2012, 12, 1, 100, 31, '7', 0),
    (2012, 12, 1, 100, 81, '1.3.6.1.4.1.9.12', 0),
    (2013, 13, 1, 200, 1, '10.1.0.13', 0),
    (2013, 13, 1, 200, 20, 'aa:bb:cc:00:00:13', 0),
    (2013, 13, 1, 200, 31, '1', 0),
    (2013, 13, 1, 200, 81, '1.3.6.1.4.1.9,1.3.6.1.4.1.99', 0),
    (2014, 14, 1, 300, 1, '10.2.0.14', 0),
    (2014, 14, 1, 300, 20, 'o''mac', 0),
    (2014, 14, 1, 300, 20, 'aa[14]', 0),
    (2014, 14, 1, 300, 31, '1', 0),
    (2015, 15, 2, 100, 31, '1', 0),
    (2016, 16, 1, 800, 20, 'aa\bb', 0),
    (2016, 16, 1, 800, 31, '2', 0),
    (2016, 16, 1, 800, 81, '1.3.6.1.4.1.8', 0),
    (2017, 17, 1, 100, 1, '10.3.0.17', 0),
    (2017, 17, 1, 100, 20, 'aabb', 0),
    (2017, 17, 1, 100, 20, ''' OR 1=1 --', 0),
    (2017, 17, 1, 100, 31, 'v1', 0),
    (2021, -1, 1, 200, 1, '10.1.0.255', 0),
    (2021, -1, 1, 200, 31, '1', 0),
    (2021, -1, 1, 200, 81, '1.3.6.1.4.1.9.1', 0);

-- The catalogue, columns in their positional order. Every column of row
-- (100, 1) holds a distinct value, so that a reader taking the wrong position
-- shows. Q = 1.3.6.1.4.1.4 is listed only as Q.12 and Q.13.
insert into zemdb..tbl_DevType (DevTypeID, DevVersionID, DevSeriesID, DevTypeName, DevVersionName,
                                DevSeriesName, Col7, DaemonProcID, Protocol, Col10, Col11,
                                DevSysOID, Col13, Col14) values
    (100, 1, 10, 'Router', 'V1', 'Router Series', 'col7', 61, 2, 1010, 1011, '1.3.6.1.4.1.9.1',
     1013, 1014),
    (100, 7, 10, 'Router', 'V7', 'Router Series', '', 62, 2, 0, 0,
     '1.3.6.1.4.1.9.12,1.3.6.1.4.1.9.13', 0, 0),
    (200, 1, 20, 'Switch', 'S1', 'Switch Series', '', 63, 1, 0, 0,
     '1.3.6.1.4.1.9,1.3.6.1.4.1.99', 0, 0),
    (200, 70000, 20, 'Switch', 'S70000', 'Switch Series', '', 63, 1, 0, 0, '1.3.6.1.4.1.77', 0,
     0),
    (500, 1, 50, 'Blanks', 'B1', '', '', 64, 1, 0, 0, '1.3.6.1.4.1.5.1, 1.3.6.1.4.1.5.2', 0, 0),
    (600, 1, 60, 'Empty piece', 'E1', '', '', 65, 1, 0, 0, '1.3.6.1.4.1.6,,1.3.6.1.4.1.6.2', 0,
     0),
    (700, 1, 70, 'Quoted', 'Q1', '', '', 66, 1, 0, 0, '1.3.6.1.4.1.7''q', 0, 0),
    (800, 1, 80, 'Twin one', 'T1', '', '', 67, 1, 0, 0, '1.3.6.1.4.1.8', 0, 0),
    (800, 2, 80, 'Twin two', 'T2', '', '', 68, 1, 0, 0, '1.3.6.1.4.1.8', 0, 0),
    (900, 1, 90, 'Longer only', 'L1', '', '', 69, 1, 0, 0, '1.3.6.1.4.1.4.12,1.3.6.1.4.1.4.13',
     0, 0);
