// The test schema and seed on the backend named by COMMDB_TEST_BACKEND: column
// order of the tables read by position, the columns the readers name, and the
// facts about the seed that the device tests rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "resid/product_resource_id_convert.h"
#include "rwdb/rwdb.h"
#include "settings/norv_setting.h"
#include "test_schema/test_schema.h"
#include "testkit/backend.h"

namespace commdb::test {
namespace {

class SchemaTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The seed's FDNs are those of the default local NM name.
        unsetenv("COMMDB_CONFIG");
        NORVSetting::Setting::Reload();
    }

    void SetUp() override {
        if (SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "PostgreSQL is not available";
        }
        db_ = TestDatabase::Create();
        LoadSchema(*db_);
        LoadSeed(*db_);
        database_ = db_->Open();
        ASSERT_TRUE(database_.isValid()) << database_.status().message();
        connection_ = database_.connection();
        ASSERT_TRUE(connection_.isValid()) << connection_.status().message();
    }

    // The rows of a statement that must succeed.
    RWDBReader Query(const std::string& sql) {
        result_ = connection_.executeSql(sql);
        EXPECT_TRUE(result_.status().isValid()) << result_.status().message() << " in: " << sql;
        return result_.table().reader();
    }

    std::unique_ptr<TestDatabase> db_;
    RWDBDatabase database_;
    RWDBConnection connection_;
    RWDBResult result_;
};

enum class Kind { kInt, kText };

struct Column {
    const char* name;
    Kind kind;
};

struct PositionalTable {
    const char* name;  // qualified
    std::vector<Column> columns;
};

// Names the case in failure messages.
void PrintTo(const PositionalTable& table, std::ostream* out) {
    *out << table.name;
}

constexpr Kind I = Kind::kInt;
constexpr Kind T = Kind::kText;

// The order and kinds in which the readers take "select *" rows.
const PositionalTable kPositionalTables[] = {
    {"zemdb..tbl_Resource",
     {{"dn", T},
      {"iid", I},
      {"devid", I},
      {"label", T},
      {"maintype", I},
      {"subtype", I},
      {"inumber", I}}},
    {"zemdb..tbl_DevType",
     {{"DevTypeID", I},
      {"DevVersionID", I},
      {"DevSeriesID", I},
      {"DevTypeName", T},
      {"DevVersionName", T},
      {"DevSeriesName", T},
      {"Col7", T},
      {"DaemonProcID", I},
      {"Protocol", I},
      {"Col10", I},
      {"Col11", I},
      {"DevSysOID", T},
      {"Col13", I},
      {"Col14", I}}},
    {"zemdb..tbl_devsnmppara",
     {{"dn", T},        {"iVersion", I}, {"Col3", T},  {"Col4", T},          {"Col5", I},
      {"Col6", I},      {"Col7", I},     {"Col8", I},  {"Col9", I},          {"Col10", I},
      {"Col11", I},     {"Col12", I},    {"Col13", T}, {"szContextName", T}, {"szContextID", T},
      {"Col16", I},     {"Col17", T},    {"Col18", I}, {"Col19", T},         {"Col20", T},
      {"szEngineID", T}}},
    {"zemdb..tbl_dftsnmppara",
     {{"szProfileName", T},
      {"iVersion", I},
      {"Col3", T},
      {"Col4", T},
      {"Col5", I},
      {"Col6", I},
      {"Col7", I},
      {"Col8", I},
      {"Col9", I},
      {"Col10", I},
      {"Col11", I},
      {"Col12", I},
      {"Col13", T},
      {"szContextName", T},
      {"szContextID", T},
      {"Col16", I},
      {"Col17", T},
      {"iUserID", I},
      {"Col19", T}}},
    {"zemdb..tbl_IPIfTab",
     {{"DevID", I},
      {"Col2", I},
      {"Col3", I},
      {"Col4", T},
      {"Col5", I},
      {"Col6", I},
      {"Col7", T},
      {"Col8", T},
      {"Col9", T}}},
    {"zemdb..tbl_maintenanceinfo",
     {{"id", I}, {"name", T}, {"dept", T}, {"phoneno", T}, {"email", T}}},
    {"zemdb..tbl_ResAttrStatic",
     {{"attrid", I}, {"Col2", T}, {"Col3", I}, {"Col4", I}, {"Col5", I}, {"attrgid", I}}},
    {"zemdb..tbl_ResGroupAndRes", {{"gid", I}, {"iid", I}}},
    {"zemdb..tbl_ResMainType", {{"id", I}, {"Col2", T}, {"islogic", I}, {"Col4", I}}},
};

// A value that names its column's position: 1000 + n, or the text "c<n>".
int IntMarker(size_t position) {
    return 1000 + static_cast<int>(position);
}
std::string TextMarker(size_t position) {
    return "c" + std::to_string(position);
}
std::string SqlMarker(const Column& column, size_t position) {
    return column.kind == Kind::kInt ? std::to_string(IntMarker(position))
                                     : "'" + TextMarker(position) + "'";
}

class PositionalTableTest : public SchemaTest,
                            public ::testing::WithParamInterface<PositionalTable> {
  protected:
    // Fills each column by name with the marker of its intended position.
    void InsertMarkerRow() {
        const PositionalTable& table = GetParam();
        std::string names;
        std::string values;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            names += (i ? ", " : "") + std::string(table.columns[i].name);
            values += (i ? ", " : "") + SqlMarker(table.columns[i], i + 1);
        }
        db_->Exec("insert into " + std::string(table.name) + " (" + names + ") values (" + values +
                  ")");
    }

    // "select <what> from <table> where <the first column holds its marker>".
    std::string SelectMarkerRow(const std::string& what) const {
        const PositionalTable& table = GetParam();
        return "select " + what + " from " + table.name + " where " + table.columns[0].name +
               " = " + SqlMarker(table.columns[0], 1);
    }
};

// Each column is filled by name with a value naming its intended position, then
// the row is read back by position.
TEST_P(PositionalTableTest, SelectStarDeliversTheColumnsInReadingOrder) {
    const PositionalTable& table = GetParam();
    InsertMarkerRow();
    RWDBReader reader = Query(SelectMarkerRow("*"));
    ASSERT_NE(reader(), nullptr) << reader.status().message();
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const size_t position = i + 1;
        if (table.columns[i].kind == Kind::kInt) {
            int value = 0;
            reader >> value;
            EXPECT_EQ(value, IntMarker(position)) << "column " << position;
        } else {
            std::string value;
            reader >> value;
            EXPECT_EQ(value, TextMarker(position)) << "column " << position;
        }
    }
    ASSERT_TRUE(reader.status().isValid()) << reader.status().message();
    int beyond = 0;
    reader >> beyond;
    EXPECT_FALSE(reader.status().isValid()) << "more columns than the readers take";
}

// An int column compares as a number: 1000 + n is not below 50. A text column
// fails the comparison on PostgreSQL and passes it as text on SQLite.
TEST_P(PositionalTableTest, IntColumnsHoldNumbers) {
    std::string any_below;
    for (const Column& column : GetParam().columns) {
        if (column.kind == Kind::kInt) {
            any_below += (any_below.empty() ? "" : " or ") + std::string(column.name) + " < 50";
        }
    }
    InsertMarkerRow();
    RWDBReader reader = Query(SelectMarkerRow("count(*)") + " and (" + any_below + ")");
    int count = -1;
    ASSERT_NE(reader(), nullptr) << reader.status().message();
    reader >> count;
    EXPECT_EQ(count, 0);
}

INSTANTIATE_TEST_SUITE_P(Schema, PositionalTableTest, ::testing::ValuesIn(kPositionalTables),
                         [](const ::testing::TestParamInfo<PositionalTable>& param) {
                             return std::string(param.param.name).substr(7);  // past "zemdb.."
                         });

// The columns that the readers name, table by table.
TEST_F(SchemaTest, EveryNamedColumnExists) {
    const std::map<std::string, std::string> named = {
        {"zemdb..tbl_ResAttr", "iid, devid, maintype, subtype, attrid, value, attrgid"},
        {"zemdb..tbl_locationinfo",
         "dn, country, province, city, address, office, vendor, vendorphone, maintainer, "
         "createtime"},
        {"zemdb..tbl_ne", "dn, label, timezone"},
        {"zemdb..tbl_sn", "dn"},
        {"zemdb..tbl_sntype", "type_id, featurename, featurevalue"},
        {"zemdb..tbl_LinkAttr", "LinkID, AttrID, AttrValue"},
        {"zemdb..tbl_linktype", "type_id, featurename, featurevalue"},
        {"topodb..TSView",
         "ObjID, ParentID, ProductFDN, Label, TopoClassID, SubnetID, LockFlag, "
         "OwnerName, Memo"},
        {"topodb..TSNode",
         "ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, Category, "
         "Label, IconFile, BackGroundFile, IPAddr, PosX, PosY, Memo, ExInfo, "
         "Alias, Origin"},
        {"topodb..V_TSNode",
         "ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
         "Category, Label, IconFile, BackGroundFile, IPAddr, PosX, PosY, "
         "Memo, ExInfo, Alias, Origin, ParentFDN, ParentTopoClassID"},
        {"topodb..TSLink",
         "ProductFDN, Label, TypeID, LeftObjType, RightObjType, LeftID, "
         "RightID, LeftFDN, RightFDN, Memo, ViewID, LineWidth, LineType, "
         "Direction, ObjID, LinkClass, LinkPID"},
    };
    for (const auto& [table, columns] : named) {
        const RWDBResult result = connection_.executeSql("select " + columns + " from " + table);
        EXPECT_TRUE(result.status().isValid()) << table << ": " << result.status().message();
    }
}

// The catalogue join of the device lookups, over the whole seed: only numeric
// version texts that name a catalogue version of the device's type match, and
// the rows whose values are not numbers do not break the statement.
TEST_F(SchemaTest, CatalogueJoinMatchesOnlyNumericKnownVersions) {
    RWDBReader reader = Query(
        "select b.devid, c.DevTypeName, c.DevVersionName from zemdb..tbl_ResAttr b, "
        "zemdb..tbl_DevType c where b.maintype = 1 and b.subtype = c.DevTypeID and "
        "b.attrid = 31 and convert(int, b.value) = c.DevVersionID");
    std::map<unsigned int, std::string> found;
    while (reader()) {
        unsigned int devid = 0;
        std::string type;
        std::string version;
        reader >> devid >> type >> version;
        found[devid] = type + " / " + version;
    }
    ASSERT_TRUE(reader.status().isValid()) << reader.status().message();
    const std::map<unsigned int, std::string> expected = {
        {1u, "Core Router 8-slot / Release 3.2"},
        {2u, "Aggregation Switch 48-port / Release 4.1"},
        {4294967295u, "Aggregation Switch 48-port / Release 4.0"},
    };
    EXPECT_EQ(found, expected);
}

// Device DNs and location FDNs are the converter's forms, so conversions in the
// library land on the seed rows.
TEST_F(SchemaTest, SeedUsesTheConvertersIdentifierForms) {
    NORVsac::ProductResourceIDConvert* convert = NORVsac::ProductResourceIDConvert::instance();
    ASSERT_NE(convert, nullptr);

    std::set<unsigned int> devices;
    RWDBReader resources = Query("select dn, devid from zemdb..tbl_Resource where maintype = 1");
    while (resources()) {
        std::string dn;
        unsigned int devid = 0;
        resources >> dn >> devid;
        std::string expected;
        convert->AdpDevID2ResDN(devid, expected);
        EXPECT_EQ(dn, expected);
        devices.insert(devid);
    }
    EXPECT_EQ(devices, (std::set<unsigned int>{1, 2, 3, 5, 6, 7, 4294967295u}));

    std::set<std::string> locations;
    RWDBReader rows = Query("select dn from zemdb..tbl_locationinfo");
    while (rows()) {
        std::string dn;
        rows >> dn;
        locations.insert(dn);
    }
    std::string fdn1;
    std::string fdn_max;
    convert->AdpDevID2FDN(1, fdn1);
    convert->AdpDevID2FDN(4294967295u, fdn_max);
    EXPECT_EQ(locations, (std::set<std::string>{fdn1, fdn_max, "NM'1/NE=1"}));
}

// V_TSNode takes ParentFDN and ParentTopoClassID from the holder's row; an
// object whose holder is missing gets NULLs (read as "" and 0).
TEST_F(SchemaTest, NodeViewTakesParentColumnsFromTheHolder) {
    db_->Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, TopoClassID, Category) values "
        "(10, 10, 'NM1/S=10', 1, 1), (20, 10, 'NM1/NE=1', 1001, 0), "
        "(30, 10, 'NM1/C=30', 1001, 1), (31, 30, 'NM1/NE=2', 1001, 0), "
        "(40, 99, 'NM1/NE=3', 1001, 0)");
    struct Case {
        int obj_id;
        const char* parent_fdn;
        int parent_class;
    };
    const Case cases[] = {
        {10, "NM1/S=10", 1},  // a top submap holds itself
        {20, "NM1/S=10", 1},
        {31, "NM1/C=30", 1001},  // inside a container
        {40, "", 0},
    };
    for (const Case& c : cases) {
        RWDBReader reader =
            Query("select ParentFDN, ParentTopoClassID from topodb..V_TSNode where ObjID = " +
                  std::to_string(c.obj_id));
        ASSERT_NE(reader(), nullptr) << "ObjID " << c.obj_id;
        std::string parent_fdn = "unset";
        int parent_class = -1;
        reader >> parent_fdn >> parent_class;
        EXPECT_EQ(parent_fdn, c.parent_fdn) << "ObjID " << c.obj_id;
        EXPECT_EQ(parent_class, c.parent_class) << "ObjID " << c.obj_id;
        EXPECT_EQ(reader(), nullptr) << "one row per object, ObjID " << c.obj_id;
    }
}

}  // namespace
}  // namespace commdb::test
