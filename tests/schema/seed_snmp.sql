-- Seed rows for the SNMP parameter and IP interface readers. Rows that hold
-- stored secrets are written by the tests themselves, with a key they make
-- (there is no key to seal them with here); these rows hold no ciphertext.
--
-- tbl_devsnmppara, keyed by FDN ("NM1/NE=<devid>"):
--   NM1/NE=1,shelf=1  a resource inside device 1: never returned
--   NM9/NE=8          another management node's device: skipped, logged
--   NM1/NE=2          device 2's second row (the tests add the first)
--   NM1/NE=7          version 7: returned by id, not an SNMP version 0 to 3
--   NM1/NE=20         SNMPv3 with every stored value malformed: secrets that
--                     are no cipher boxes, a context name whose hex text has
--                     an odd length ("ABC"), a context id that is no hex
--                     ("abc"), an engine id holding a quote
insert into zemdb..tbl_devsnmppara values
    ('NM1/NE=1,shelf=1', 3, NULL, NULL, 1, 1, 1, 1, 1, 1, 1, 1, 'sub', NULL, NULL, 1, NULL, 1, NULL, 'sub', NULL),
    ('NM9/NE=8', 1, NULL, NULL, 2, 2, 2, 2, 2, 2, 2, 2, 'foreign', NULL, NULL, 2, NULL, 2, NULL, 'foreign', NULL),
    ('NM1/NE=2', 1, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, 0, NULL, 0, NULL, NULL, NULL),
    ('NM1/NE=7', 7, NULL, NULL, 7, 7, 7, 7, 7, 7, 7, 7, 'seven', NULL, NULL, 7, NULL, 7, NULL, 'seven', NULL),
    ('NM1/NE=20', 3, 'clear text, not a box', 'AAAA', 0, 0, 0, 0, 0, 0, 0, 0, 'bad', 'EBECED', 'GBGCGD', 0, 'c2VjcmV0', 0, '!!', 'bad', 'a''b');

-- Default profiles without secrets (the tests add public-v2, the SNMPv3
-- lab-v3 of user 5 and Zeta). Column 18 is iUserID.
--   lab-v3  version 1, user 0: hex contexts "lab" and "A", a zero byte, "BC"
--   alpha   user 7 only
--   beta    user 5, a context name whose hex text has an odd length
insert into zemdb..tbl_dftsnmppara values
    ('lab-v3', 1, NULL, NULL, 161, 2, 3, 4, 5, 6, 7, 8, 'none', '6c6162', '41004243', 16, NULL, 0, NULL),
    ('alpha', 2, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, 0, NULL, 7, NULL),
    ('beta', 1, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'abc', NULL, 0, NULL, 5, NULL);

-- IP interfaces: two rows of device 1, one of device 2, one of 4294967295
-- (stored as -1) with NULL texts; device 3 has none.
insert into zemdb..tbl_IPIfTab values
    (1, 70001, 10, 'eth0', 1, 2, '192.0.2.1', '255.255.255.0', 'up'),
    (1, 2, 11, 'eth1', 65535, 3, '192.0.2.9', NULL, NULL),
    (2, 1, 20, 'ge-0/0/1', 1, 1, '198.51.100.2', '255.255.255.252', 'down'),
    (-1, 5, -3, NULL, 0, 0, NULL, NULL, NULL);
