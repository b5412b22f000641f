-- The topology database: views, map objects and links.
--
-- Same rules as zemdb.sql: portable T-SQL, qualified names, int, varchar(n)
-- and text only, no keys; indexes where a reader selects.
--
-- Object classes by TopoClassID: 1-999 submap, 1001-1999 device node (a
-- container when Category is 1), 3001 the main view in TSView. ParentID is the
-- ObjID of the holder; a top submap holds itself.

-- Views of the map; SubnetID is the ObjID of the view's root submap.
create table topodb..TSView (
    ObjID int,
    ParentID int,
    ProductFDN varchar(255),
    Label varchar(255),
    TopoClassID int,
    SubnetID int,
    LockFlag int,
    OwnerName varchar(64),
    Memo text
);

-- Submaps, containers and device nodes. TypeID is a submap type for a submap
-- and a combined device type for a node; ExInfo holds the role, node type and
-- process words the node reader parses.
create table topodb..TSNode (
    ObjID int,
    ParentID int,
    ProductFDN varchar(255),
    ViewID int,
    TopoClassID int,
    TypeID int,
    Category int,
    Label varchar(255),
    IconFile varchar(255),
    BackGroundFile varchar(255),
    IPAddr varchar(64),
    PosX int,
    PosY int,
    Memo text,
    ExInfo varchar(255),
    Alias varchar(255),
    Origin int
);

-- The node readers select by these columns; V_TSNode joins on ObjID.
create index TSNode_ObjID on topodb..TSNode(ObjID);
create index TSNode_ParentID on topodb..TSNode(ParentID);
create index TSNode_ProductFDN on topodb..TSNode(ProductFDN);
create index TSNode_ViewID on topodb..TSNode(ViewID);

-- What the readers see of TSNode: every object with its holder's FDN and class
-- taken from the holder's row, so the two can never disagree. ObjID must be
-- unique for one row per object.
create view topodb..V_TSNode as
select n.ObjID, n.ParentID, n.ProductFDN, n.ViewID, n.TopoClassID, n.TypeID, n.Category,
       n.Label, n.IconFile, n.BackGroundFile, n.IPAddr, n.PosX, n.PosY, n.Memo, n.ExInfo,
       n.Alias, n.Origin,
       p.ProductFDN as ParentFDN, p.TopoClassID as ParentTopoClassID
from topodb..TSNode n left outer join topodb..TSNode p on p.ObjID = n.ParentID;

-- Links between two map objects; an end is a node (ObjType 0) or a submap (1),
-- named by its ObjID and its FDN. ProductFDN is the link id.
create table topodb..TSLink (
    ProductFDN varchar(255),
    Label varchar(255),
    TypeID int,
    LeftObjType int,
    RightObjType int,
    LeftID int,
    RightID int,
    LeftFDN varchar(255),
    RightFDN varchar(255),
    Memo text,
    ViewID int,
    LineWidth int,
    LineType int,
    Direction int,
    ObjID int,
    LinkClass int,
    LinkPID int
);

-- The link reader selects by its ends' FDNs (node ends, and the joins of the
-- parent form) and by view.
create index TSLink_LeftFDN on topodb..TSLink(LeftFDN);
create index TSLink_RightFDN on topodb..TSLink(RightFDN);
create index TSLink_ViewID on topodb..TSLink(ViewID);
