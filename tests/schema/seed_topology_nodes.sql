-- Map objects for the node readers, all in topodb..TSNode.
--
-- View 1: top submap 1 (holds itself) holds submaps 2 and 12; submap 2 holds
-- container 20 (device 9) and nodes 101, 103-105; container 20 holds 102, a shelf of
-- device 1. Submap 12 ("NM1/SUB='12'", a quote in its FDN) holds nodes of
-- devices 3, 7 (with two sub-resources, one named with a quote, one with % and
-- _), 70 and 4294967295. 108 and 109 sit on the class bounds 1000 and 2000.
-- View 2: top submap 200 holds node 201 and object 202 of class 2500; node 203
-- names a holder that does not exist.
--
-- TypeID 6619137 is device type 101 version 1; 13172738 is type 201 version 2.
insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, Category,
    Label, IconFile, BackGroundFile, IPAddr, PosX, PosY, Memo, ExInfo, Alias, Origin) values
    (1, 1, 'NM1/SUB=1', 1, 1, 3, 0, 'root', 'root.ico', 'world.png', NULL, 0, 0, 'top',
        'ProcID 12', NULL, 0),
    (2, 1, 'NM1/SUB=2', 1, 5, 70001, 0, 'core-map', NULL, NULL, NULL, 5, 6, NULL, NULL, NULL, 0),
    (12, 1, 'NM1/SUB=''12''', 1, 999, 4, 0, 'edge-map', NULL, NULL, NULL, 0, 0, NULL,
        'x 1 ProcID 9', NULL, 0),
    (20, 2, 'NM1/NE=9', 1, 1500, 0, 1, 'rack', 'rack.ico', NULL, NULL, 1, 2, NULL,
        'RoleType 1 NodeType rack ProcID 30 MainNode', NULL, 0),
    (101, 2, 'NM1/NE=1', 1, 1001, 6619137, 0, 'core-rtr-01', 'router.ico', NULL, '192.0.2.1',
        10, 20, 'main router', 'RoleType 3:1:-1 NodeType abc ProcID 7 MainNode', 'core', 3),
    (102, 20, 'NM1/NE=1,shelf=1', 1, 1999, 13172738, 0, 'shelf-1', NULL, NULL, NULL, 0, 0, NULL,
        NULL, NULL, 0),
    (103, 2, 'NM1/NE=2', 1, 1100, 0, 0, 'agg-sw-02', NULL, NULL, '192.0.2.2', 0, 0, NULL, '',
        NULL, 0),
    (104, 2, 'NM1/NE=2,port=1', 1, 1100, 0, 0, 'agg-port-1', NULL, NULL, NULL, 0, 0, NULL,
        'RoleType NULL NodeType port ProcID 65541', NULL, 0),
    (105, 2, 'NM1/NE=2,port=2', 1, 1100, 0, 0, 'agg-port-2', NULL, NULL, NULL, 0, 0, NULL,
        'RoleType 1::2 NodeType port ProcID 8', NULL, 0),
    (106, 12, 'NM1/NE=4294967295', 1, 1001, 0, 0, 'access-sw-max', NULL, NULL, NULL, 0, 0, NULL,
        NULL, NULL, 0),
    (107, 12, 'NM1/NE=3', 1, 1001, 0, 0, 'edge-rtr-03', NULL, NULL, NULL, 0, 0, NULL, NULL,
        NULL, 0),
    (108, 12, 'NM1/NE=5', 1, 1000, 0, 0, 'class-1000', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL,
        0),
    (109, 12, 'NM1/NE=6', 1, 2000, 0, 0, 'class-2000', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL,
        0),
    (110, 12, 'NM1/NE=7,port=''x''', 1, 1200, 0, 0, 'q''uote', NULL, NULL, NULL, 0, 0, NULL,
        NULL, NULL, 0),
    (111, 12, 'NM1/NE=7,port=%_', 1, 1200, 0, 0, 'wild', NULL, NULL, NULL, 0, 0, NULL, NULL,
        NULL, 0),
    (112, 12, 'NM1/NE=7', 1, 1200, 0, 0, 'pe-rtr-07', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL,
        0),
    (113, 12, 'NM1/NE=70', 1, 1300, 0, 0, 'pe-rtr-70', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL,
        0),
    (200, 200, 'NM1/SUB=200', 2, 1, 3, 0, 'lab', NULL, NULL, NULL, 0, 0, NULL, 'ProcID x',
        NULL, 0),
    (201, 200, 'NM1/NE=6,x=1', 2, 1001, 0, 0, 'lab-port', NULL, NULL, NULL, 0, 0, NULL, NULL,
        NULL, 0),
    (202, 200, 'NM1/LINKLIKE=202', 2, 2500, 0, 0, 'class-2500', NULL, NULL, NULL, 0, 0, NULL,
        NULL, NULL, 0),
    (203, 999999, 'NM1/NE=8', 2, 1001, 0, 0, 'orphan', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL,
        0);
