-- The quickstart's static attribute definitions, for the attributes the device
-- seed stores: with them GetResByIID reads a resource's attributes back. Only
-- the attribute id (first column) and the group id (last) mean anything to the
-- library; the name and the three numbers (here: value type, maximum length,
-- shown in lists) are the operator's.
insert into zemdb..tbl_ResAttrStatic (attrid, Col2, Col3, Col4, Col5, attrgid) values
    (1, 'IP address', 1, 64, 1, 1),
    (5, 'SNMP port', 2, 5, 0, 1),
    (10, 'Subnet mask', 1, 64, 0, 1),
    (20, 'MAC address', 1, 17, 1, 1),
    (30, 'Label', 1, 255, 1, 2),
    (31, 'Version', 1, 32, 0, 2),
    (81, 'sysObjectID', 1, 128, 0, 2),
    (83, 'Detail version', 1, 64, 0, 2),
    (40, 'Office', 1, 255, 0, 3),
    (60, 'Country', 1, 255, 0, 3),
    (62, 'City', 1, 255, 0, 3);
