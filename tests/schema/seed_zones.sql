-- Zone strings of network elements, for the device-zone tests. Device FDNs are
-- "NM1/NE=<devid>".
--   devid       zone
--   1           UTC+1, DST last Sunday of March 02:00 to last Sunday of October 03:00
--   2           UTC+10, DST first Sunday of October 02:00 to first Sunday of April 03:00
--   3           UTC+5:30, no DST
--   5           UTC+12:45, DST last Sunday of September 02:45 to first Sunday of April 03:45
--   6           a text that is no zone string
--   7           two rows with different zones
--   8           UTC+2, DST first Sunday of April 02:00 to last Sunday of April 03:00
--   9           UTC+1, DST one hour behind: last Sunday of October 02:00 to last
--               Sunday of March 01:00
--   10          UTC+1, DST fifth Sunday of March 25:00 to 31 April (1 May) 03:00
--   4294967295  UTC-3:30, no DST
-- The row of 'subnet-9' names no device; device 4 has no row.

insert into zemdb..tbl_ne (dn, label, timezone) values
    ('NM1/NE=1', 'core-rtr-01', 'CET;GMT+01:00;1;3/0/-1/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00'),
    ('NM1/NE=2', 'agg-sw-02', 'AEST;GMT+10:00;1;10/0/1/7;02:00:00;1;4/0/1/7;03:00:00;+01:00'),
    ('NM1/NE=3', 'edge-rtr-03', 'IST;GMT+05:30'),
    ('NM1/NE=5', 'spare-rtr-05', 'CHAST;GMT+12:45;1;9/0/-1/7;02:45:00;1;4/0/1/7;03:45:00;+01:00'),
    ('NM1/NE=6', 'lab-sw-06', 'no zone here'),
    ('NM1/NE=7', 'pe-rtr-07', 'First;GMT+02:00'),
    ('NM1/NE=7', 'pe-rtr-07', 'Second;GMT+03:00'),
    ('NM1/NE=8', 'april-rtr-08', 'April;GMT+02:00;1;4/0/1/7;02:00:00;1;4/0/-1/7;03:00:00;+01:00'),
    ('NM1/NE=9', 'winter-rtr-09', 'Behind;GMT+01:00;1;10/0/-1/7;02:00:00;1;3/0/-1/7;01:00:00;-01:00'),
    ('NM1/NE=10', 'past-rtr-10', 'Past;GMT+01:00;1;3/0/5/7;25:00:00;0;4/31;03:00:00;+01:00'),
    ('NM1/NE=4294967295', 'access-sw-max', 'NST;GMT-03:30'),
    ('subnet-9', 'subnet', 'Lost;GMT+04:00'),
    ('NM''1/NE=1', 'quoted-nm', 'Quoted;GMT+06:00');
