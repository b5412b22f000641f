// The record dumps: exact texts, the empty-list forms, the signed device id
// and the cut at the dump bound; the facade statics give the engine's texts.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"

namespace {

// Fields the dump leaves out are set as well, so that printing one of them by mistake would break
// the comparison with kSampleNodeText. iTopoClassID is one of these.
NodeStruct SampleNode() {
    NodeStruct node;
    node.iObjID = 77;  // not printed
    node.iTopoClassID = 1001;
    node.strParentSubmapID = "S2";
    node.strNodeID = "N5";
    node.ulDevID = 4294967295u;
    node.strSymbolType = "router";
    node.strNodeType = "NE";
    node.strLabel = "core-1";
    node.strDevIPAddr = "10.0.0.1";
    // The largest 16-bit value; it must come out as 65535, not as -1.
    node.usAppProcID = 65535;
    node.usHwDevFlag = 1;
    node.usFixFlag = 2;
    node.usLevel = 254;
    node.nPosX = -10;
    node.nPosY = 20;
    node.strComment = "rack 4";
    node.iViewID = 3;
    node.strAlias = "c1";
    // Three roles, one of them negative, show the sign and that no comma follows the last entry.
    node.lstRoleType = {3, -1, 50};
    node.mapExtInfo["PDN"] = "not printed";
    return node;
}

// Written out by hand instead of built from the node, so a change to the format cannot alter both
// sides at once. The uneven spaces, as before nPosY, are part of the text.
const char* const kSampleNodeText =
    "\n NodeStruct:strParentSubmapID(S2),strNodeID(N5),ulDevID(-1),strSymbolType(router),"
    "strNodeType(NE),strLabel(core-1),strDevIPAddr(10.0.0.1),usAppProcID(65535),usHwDevFlag(1),"
    "usFixFlag(2),usLevel(254),nPosX(-10), nPosY(20),strComment(rack 4),iViewID(3),strAlias(c1),"
    "lstRoleType(3,-1,50). \n";

// The values here are repeated as literals in SubmapText, so the two must change together; only
// Path is passed in separately.
SubmapStruct SampleSubmap() {
    SubmapStruct submap;
    submap.strParentSubmapID = "S1";
    submap.strSubmapID = "S2";
    submap.strSubmapFDN = "not printed";
    submap.strLabel = "Site A";
    submap.strSymbolType = "site";
    submap.strBackground = "map.png";
    submap.strComment = "north";
    submap.nPosX = 5;
    submap.nPosY = -6;
    submap.iViewID = 1;
    submap.usSubmapType = 7;
    submap.usLayoutType = 8;
    submap.usFixFlag = 1001;
    submap.usLevel = 2;
    // Above 32767, so printing it as a signed 16-bit number would show -25536.
    submap.usAppProcID = 40000;
    submap.Path = {"S0", "S1"};
    return submap;
}

// The caller gives the path as the dump prints it, with its trailing comma, or "None.".
std::string SubmapText(const std::string& path) {
    return "\n SubmapStruct:strSubmapID(S2),strParentSubmapID(S1),Path(" + path +
           "),strLabel(Site A), strSymbolType(site),strBackground(map.png),strComment(north),"
           "nPosX(5), nPosY(-6),iViewID(1),usSubmapType(7),usLayoutType(8),usFixFlag(1001),"
           "usLevel(2),usAppProcID(40000).\n";
}

// lstNode stays empty, so each test adds the nodes it needs.
stDevProperty SampleDevice() {
    stDevProperty dev;
    dev.iDevID = 1001;
    dev.iDevTypeID = 65000;
    dev.usDevVersionID = -3;
    dev.strDevIP = "192.0.2.7";
    dev.strSubNetMask = "255.255.255.0";
    dev.strDevMAC = "00:11:22:33:44:55";
    dev.strDevName = "edge-7";
    dev.iPort = 161;
    dev.strAttr162 = "not printed";
    dev.strDetailVersion = "not printed";
    return dev;
}

// Applies no bound, which lets the cut test build the whole text and compare its first 1999
// characters.
std::string DeviceText(const std::string& nodes) {
    return "\n DevProperty:iDevID(1001),iDevTypeID(65000),usDevVersionID(-3),strDevIP(192.0.2.7),"
           "strSubNetMask(255.255.255.0),strDevMAC(00:11:22:33:44:55),strDevName(edge-7),"
           "iPort(161),\n lstNode(" +
           nodes + "). \n";
}

TEST(RecordDumps, NodeTextIsTheFormatFilledWithItsFields) {
    EXPECT_EQ(COskCommDBInternal::ToString(SampleNode()), kSampleNodeText);

    // A default node pins the zero and empty forms, including empty parentheses for the roles
    // where other lists say "None.".
    NodeStruct plain;
    EXPECT_EQ(COskCommDBInternal::ToString(plain),
              "\n NodeStruct:strParentSubmapID(),strNodeID(),ulDevID(0),strSymbolType(),"
              "strNodeType(),strLabel(),strDevIPAddr(),usAppProcID(0),usHwDevFlag(0),"
              "usFixFlag(0),usLevel(0),nPosX(0), nPosY(0),strComment(),iViewID(0),strAlias(),"
              "lstRoleType(). \n");
}

TEST(RecordDumps, SubmapPathIsListedOrNone) {
    SubmapStruct submap = SampleSubmap();
    EXPECT_EQ(COskCommDBInternal::ToString(submap), SubmapText("S0,S1,"));
    submap.Path.clear();
    EXPECT_EQ(COskCommDBInternal::ToString(submap), SubmapText("None."));
}

TEST(RecordDumps, DeviceNodesAreListedOrNone) {
    stDevProperty dev = SampleDevice();
    EXPECT_EQ(COskCommDBInternal::ToString(dev), DeviceText("None."));

    // Nearly all defaults, so the two dumps differ and their order in the list is checked too.
    NodeStruct second;
    second.strNodeID = "N6";
    dev.lstNode = {SampleNode(), second};
    EXPECT_EQ(COskCommDBInternal::ToString(dev),
              DeviceText(std::string(kSampleNodeText) + "," + COskCommDBInternal::ToString(second) +
                         ","));
}

TEST(RecordDumps, TextsAreCutAt1999Characters) {
    stDevProperty dev = SampleDevice();
    NodeStruct node;
    node.strLabel = std::string(900, 'n');
    dev.lstNode = {node, node};
    const std::string node_text = COskCommDBInternal::ToString(node);
    // If a single node's dump were itself cut, the expected text would no longer test only the
    // outer cut.
    ASSERT_LT(node_text.size(), 1999u);
    const std::string whole = DeviceText(node_text + "," + node_text + ",");
    // Two labels of 900 characters push the joined text over the bound; without this the
    // comparison could pass with nothing cut.
    ASSERT_GT(whole.size(), 1999u);
    EXPECT_EQ(COskCommDBInternal::ToString(dev), whole.substr(0, 1999));

    // Exactly at the bound nothing is cut; one more character is.
    dev.lstNode.clear();
    // This length already counts the 6 characters of "edge-7". The new name replaces them, so its
    // length is the space left up to 1999 plus those 6.
    const std::size_t fixed = DeviceText("None.").size();
    dev.strDevName = std::string(1999 - fixed + 6, 'x');  // "edge-7" is 6 characters
    EXPECT_EQ(COskCommDBInternal::ToString(dev).size(), 1999u);
    EXPECT_EQ(COskCommDBInternal::ToString(dev).back(), '\n');
    dev.strDevName += 'x';
    EXPECT_EQ(COskCommDBInternal::ToString(dev).size(), 1999u);
    // The text ends in a space and a newline. One character more pushes out the newline and leaves
    // the space last.
    EXPECT_EQ(COskCommDBInternal::ToString(dev).back(), ' ');

    SubmapStruct submap = SampleSubmap();
    // A single long field is enough to reach the bound; the cut falls inside the comment and the
    // fields after it are dropped.
    submap.strComment = std::string(5000, 'c');
    EXPECT_EQ(COskCommDBInternal::ToString(submap).size(), 1999u);
}

using FacadeRecordDumps = commdb::test::EngineTest;

// The device is compared with the engine's own result, the submap and the node with the fixed
// texts, so the facade must add or change nothing.
TEST_F(FacadeRecordDumps, FacadeStaticsGiveTheEngineTexts) {
    stDevProperty dev = SampleDevice();
    dev.lstNode = {SampleNode()};
    EXPECT_EQ(COskCommDBEngine::ToString(dev), COskCommDBInternal::ToString(dev));
    EXPECT_EQ(COskCommDBEngine::ToString(SampleSubmap()), SubmapText("S0,S1,"));
    EXPECT_EQ(COskCommDBEngine::ToString(SampleNode()), kSampleNodeText);
}

}  // namespace
