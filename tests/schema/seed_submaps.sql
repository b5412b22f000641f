-- Seed data for views, submaps, containers, submap types and the submap-backed
-- adapters. Loaded only by those tests.
--
-- Map objects (TSNode), "Sn" is the submap id of ObjID n:
--   id    holder  view  class  type   Category  notes
--   S1    S1      1     1      1      1         top submap; ExInfo "ProcID 9"
--   S2    S1      1     2      1      1         ExInfo "ProcID abc" (no number: 51); FDN in tbl_sn
--   S3    S2      1     3      65537  1         type cut to 16 bits is 1; NULL ExInfo, icon, memo
--   S4    S3      1     4      1      1         FDN with a quote; process read from the second word
--   S5    S1      1     5      7      1         hidden type; process 65537 cut to 16 bits is 1
--   S20   S20     2     1      8      1         top submap of view 2
--   S21   S20     2     6      8      1
--   S100  S20     2     6      7      1         sorts before S21 as text; hidden type
--   S22   S20     2     7      9      NULL      a submap the Category = 1 loader leaves out
--   S30   S21     2     1500   0      1         container
--   S31   S30     2     1999   0      1         container in a container
--   40    S30     2     1100   0      0         device node: never a submap
--   S50   S50     2     8      0      1         top submaps sharing one FDN, views 2 and 3
--   S51   S51     3     8      0      1
-- S1..S5 are the worked example of the submap paths.

insert into topodb..TSView (ObjID, ParentID, ProductFDN, Label, TopoClassID, SubnetID, LockFlag,
                            OwnerName, Memo) values
    (1, 0, 'NM1/VIEW=1', 'Main', 3001, 1, 1, '7', 'main view'),
    (2, 1, 'NM1/VIEW=2', 'Second', 3002, 20, 0, 'admin', NULL);

insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, Category,
                            Label, IconFile, BackGroundFile, IPAddr, PosX, PosY, Memo, ExInfo,
                            Alias, Origin) values
    (1, 1, 'NM1/SN=1', 1, 1, 1, 1, 'Root', 'root.png', 'world.png', NULL, 10, 20, 'top',
     'ProcID 9', NULL, 0),
    (2, 1, 'NM1/SN=2', 1, 2, 1, 1, 'North', 'area.png', NULL, NULL, 30, 40, NULL, 'ProcID abc',
     NULL, 0),
    (3, 2, 'NM1/SN=3', 1, 3, 65537, 1, 'City', NULL, 'city.png', NULL, -5, 7, NULL, NULL, NULL, 0),
    (4, 3, 'NM1/SN=O''Brien', 1, 4, 1, 1, 'Quoted', 'q.png', NULL, NULL, 0, 0, 'quote',
     'x 1 ProcID 7', NULL, 0),
    (5, 1, 'NM1/SN=5', 1, 5, 7, 1, 'Hidden', NULL, NULL, NULL, 0, 0, NULL, 'ProcID 65537', NULL, 0),
    (20, 20, 'NM1/SN=20', 2, 1, 8, 1, 'Second root', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (21, 20, 'NM1/SN=21', 2, 6, 8, 1, 'West', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (100, 20, 'NM1/SN=100', 2, 6, 7, 1, 'East', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (22, 20, 'NM1/SN=22', 2, 7, 9, NULL, 'Uncategorised', NULL, NULL, NULL, 0, 0, NULL, NULL,
     NULL, 0),
    (30, 21, 'NM1/NE=30', 2, 1500, 0, 1, 'Rack', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (31, 30, 'NM1/NE=31', 2, 1999, 0, 1, 'Shelf', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (40, 30, 'NM1/NE=40', 2, 1100, 0, 0, 'Router', NULL, NULL, '10.0.0.40', 0, 0, NULL, NULL,
     NULL, 0),
    (50, 50, 'NM1/SN=shared', 2, 8, 0, 1, 'Shared 2', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (51, 51, 'NM1/SN=shared', 3, 8, 0, 1, 'Shared 3', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0);

-- Subnets; the NULL row must not hide every other submap from the not-subnet reader.
insert into zemdb..tbl_sn (dn) values ('NM1/SN=2'), (NULL), ('NM1/SN=shared');

-- Types 1, 7 and 8 carry read features; 9 only hide-enable. "Label" differs
-- from "label" in case and is no feature.
insert into zemdb..tbl_sntype (type_id, featurename, featurevalue) values
    (1, 'label', 'Area'),
    (1, 'kind', '3'),
    (1, 'create-by-Client', '1'),
    (1, 'Label', 'wrong case'),
    (1, 'icon', 'area.png'),
    (7, 'label', 'Hidden'),
    (7, 'kind', '2'),
    (7, 'hide-enable', 'true'),
    (8, 'kind', 'x'),
    (8, 'hide-enable', 'false'),
    (9, 'hide-enable', 'true');
