-- Seed data for the device lookups and the quickstart.
--
-- Row order is deliberate where a reader takes the first row the server
-- delivers: rows that must not answer (a shelf of device 1) come first.
--
-- Devices (maintype 1):
--   devid       label          type  version text  notes
--   1           core-rtr-01    101   "1"           every attribute, a location, a shelf inside it
--   2           agg-sw-02      201   "2"           two IP address rows, no location
--   3           edge-rtr-03    301   "7x"          not a number, though version 7 of 301 exists
--   5           spare-rtr-05   101   -             no attribute rows at all
--   6           lab-sw-06      201   "9"           names no catalogue version
--   7           pe-rtr-07      301   "n/a"         not a number at all
--   4294967295  access-sw-max  201   "1"           stored as -1, as the int columns hold it
-- Device id 4 names no device.
--
-- The device FDN is "<local NM>/NE=<devid>" ("NM1" unless the setting
-- /norv/commdb/localnm says otherwise). The location row "NM'1/NE=1" is the one
-- device 1 has when the local NM name is "NM'1": a quote in the FDN.

insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, inumber) values
    ('NE=1,shelf=1', 1101, 1, 'shelf-1', 2, 11, 1),
    ('NE=1', 1001, 1, 'core-rtr-01', 1, 101, 1),
    ('NE=2', 1002, 2, 'agg-sw-02', 1, 201, 2),
    ('NE=3', 1003, 3, 'edge-rtr-03', 1, 301, 3),
    ('NE=5', 1005, 5, 'spare-rtr-05', 1, 101, 5),
    ('NE=6', 1006, 6, 'lab-sw-06', 1, 201, 6),
    ('NE=7', 1007, 7, 'pe-rtr-07', 1, 301, 7),
    ('NE=4294967295', 1999, -1, 'access-sw-max', 1, 201, 8);

-- Attribute ids: 1 IP address, 5 port, 10 subnet mask, 20 MAC address,
-- 31 version id, 81 sysObjectID, 83 detail version. Every device with a version
-- also has rows whose values are not numbers, which the catalogue join must
-- pass over without failing.
insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, attrgid) values
    (1101, 1, 2, 11, 1, '192.0.2.250', 0),
    (1001, 1, 1, 101, 1, '192.0.2.1', 0),
    (1001, 1, 1, 101, 5, '161', 0),
    (1001, 1, 1, 101, 10, '255.255.255.0', 0),
    (1001, 1, 1, 101, 20, '02:1a:2b:3c:4d:01', 0),
    (1001, 1, 1, 101, 31, '1', 0),
    (1001, 1, 1, 101, 81, '1.3.6.1.4.1.32473.1.1', 0),
    (1001, 1, 1, 101, 83, '3.2.1 build 0417', 0),
    (1002, 2, 1, 201, 1, '192.0.2.2', 0),
    (1002, 2, 1, 201, 1, '192.0.2.3', 0),
    (1002, 2, 1, 201, 20, '02:1a:2b:3c:4d:02', 0),
    (1002, 2, 1, 201, 31, '2', 0),
    (1002, 2, 1, 201, 83, '4.1.0', 0),
    (1003, 3, 1, 301, 1, '198.51.100.3', 0),
    (1003, 3, 1, 301, 20, '02:1a:2b:3c:4d:03', 0),
    (1003, 3, 1, 301, 31, '7x', 0),
    (1003, 3, 1, 301, 83, '7.0-rc2', 0),
    (1006, 6, 1, 201, 1, '198.51.100.6', 0),
    (1006, 6, 1, 201, 20, '02:1a:2b:3c:4d:06', 0),
    (1006, 6, 1, 201, 31, '9', 0),
    (1007, 7, 1, 301, 1, '198.51.100.7', 0),
    (1007, 7, 1, 301, 20, '02:1a:2b:3c:4d:07', 0),
    (1007, 7, 1, 301, 31, 'n/a', 0),
    (1999, -1, 1, 201, 1, '203.0.113.255', 0),
    (1999, -1, 1, 201, 20, '02:1a:2b:3c:4d:ff', 0),
    (1999, -1, 1, 201, 31, '1', 0),
    (1999, -1, 1, 201, 83, '4.0.3', 0);

insert into zemdb..tbl_DevType (DevTypeID, DevVersionID, DevSeriesID, DevTypeName, DevVersionName,
                                DevSeriesName, Col7, DaemonProcID, Protocol, Col10, Col11,
                                DevSysOID, Col13, Col14) values
    (101, 1, 10, 'Core Router 8-slot', 'Release 3.2', 'Core Series', 'backbone chassis', 51, 1,
     0, 0, '1.3.6.1.4.1.32473.1.1', 0, 0),
    (101, 2, 10, 'Core Router 8-slot', 'Release 3.4', 'Core Series', 'backbone chassis', 51, 1,
     0, 0, '1.3.6.1.4.1.32473.1.1,1.3.6.1.4.1.32473.1.2', 0, 0),
    (201, 1, 20, 'Aggregation Switch 48-port', 'Release 4.0', 'Access Series', 'fixed', 52, 1,
     0, 0, '1.3.6.1.4.1.32473.2.1', 0, 0),
    (201, 2, 20, 'Aggregation Switch 48-port', 'Release 4.1', 'Access Series', 'fixed', 52, 1,
     0, 0, '1.3.6.1.4.1.32473.2.1', 0, 0),
    (301, 7, 30, 'Edge Router 4-port', 'Release 7.0', 'Edge Series', 'compact', 53, 2,
     0, 0, '1.3.6.1.4.1.32473.3.1', 0, 0),
    (301, 8, 30, 'Edge Router 4-port', 'Release 8.0', 'Edge Series', 'compact', 53, 2,
     0, 0, '1.3.6.1.4.1.32473.3.1', 0, 0);

insert into zemdb..tbl_locationinfo (dn, country, province, city, address, office, vendor,
                                     vendorphone, maintainer, createtime) values
    ('NM1/NE=1', 'Sweden', 'Uppsala County', 'Uppsala', 'Kungsgatan 12', 'Exchange 3',
     'Example Field Services', '+46 18 000 0000', '', '2024-03-01 08:00:00'),
    ('NM''1/NE=1', 'Norway', 'Viken', 'Drammen', 'Bragernes torg 1', 'Exchange 9',
     'Example Field Services', '+47 32 00 0000', '', '2024-03-02 08:00:00'),
    ('NM1/NE=4294967295', 'Sweden', 'Stockholm County', 'Stockholm', 'Sveavagen 44',
     'Exchange 1', 'Example Field Services', '+46 8 000 0000', '', '2024-03-03 08:00:00');
