// Every row of the command table run through its export against a fake node, checked against
// what the camera's protocol says the row must do (xu_wire_cases.h).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>

#include "camera.h"
#include "log_capture.h"
#include "xu_command_table.h"
#include "xu_engine_fixture.h"

// Each row of the command table is called through its export, and the requests, outputs and log
// lines are compared with the wire case of the same name. The macro yields that name as text
// together with the export's address. Rows are the test parameters: the fixture looks up the case,
// prepares the fake node's answer, makes the call as setter or getter, and then reads what the
// node recorded. The export name is the only link between table and cases, so both sides must
// spell it alike.
#define XU_EXPORT(name) #name, reinterpret_cast<void *>(&::name)
#include "xu_wire_cases.h"

namespace {

const std::map<std::string, XuWireCase> &CasesByName()
{
    // The map is built once, on first use, and lives until the program ends, so references to its
    // cases stay valid. If two cases had the same name, emplace would keep the first.
    static const std::map<std::string, XuWireCase> cases = [] {
        std::map<std::string, XuWireCase> byName;
        for (XuWireCase &c : XuWireCases())
            byName.emplace(c.name, std::move(c));
        return byName;
    }();
    return cases;
}

// The pointers are used long after this function returns, so XuControls() must hand out the
// lasting table and not a temporary copy.
std::vector<const XuControl *> AllRows()
{
    std::vector<const XuControl *> rows;
    for (const XuControl &row : XuControls())
        rows.push_back(&row);
    return rows;
}

// A row without a case is put in the list whatever setters says.
std::vector<const XuControl *> Rows(bool setters)
{
    std::vector<const XuControl *> rows;
    for (const XuControl &row : XuControls()) {
        auto found = CasesByName().find(row.exportName);
        if (found == CasesByName().end() || found->second.setter == setters)
            rows.push_back(&row); // a row without a case fails in its test
    }
    return rows;
}

// GoogleTest accepts only letters, digits and underscores here and wants each name once per suite,
// which distinct export names satisfy.
std::string RowName(const ::testing::TestParamInfo<const XuControl *> &info)
{
    return info.param->exportName;
}

class XuRowTest : public XuEngineTest, public ::testing::WithParamInterface<const XuControl *> {
protected:
    // The function returns a reference and so cannot use ASSERT. It throws instead, and GoogleTest
    // reports that as a failure of the one row concerned.
    const XuWireCase &Case()
    {
        auto found = CasesByName().find(GetParam()->exportName);
        if (found == CasesByName().end())
            throw std::runtime_error(std::string("no wire case for ") + GetParam()->exportName);
        return found->second;
    }

    // Runs the export; outputs receives a getter's values (sentinels where it wrote nothing).
    int32_t Call(uint32_t *outputs, int nullAt = -1)
    {
        const XuWireCase &c = Case();
        // A setter ignores both parameters. For a getter, nullAt is the index of the output passed
        // as null, and -1 passes them all.
        return c.setter ? CallXuSetter(c, c.address) : CallXuGetter(c, c.address, outputs, nullAt);
    }

    // The value a %d in the success line shows.
    int32_t Shown(const uint32_t *outputs)
    {
        const XuWireCase &c = Case();
        // A setter's line shows its first argument, or 0 if it takes none. A getter's line shows
        // its last output, so with three outputs it is outputs[2].
        if (c.setter)
            return c.arguments.empty() ? 0 : static_cast<int32_t>(c.arguments[0]);
        return static_cast<int32_t>(outputs[c.outputCount - 1]);
    }

    void ExpectOutputsUntouched(const uint32_t *outputs)
    {
        const XuWireCase &c = Case();
        for (int i = 0; i < c.outputCount; ++i)
            EXPECT_EQ(outputs[i], XuSentinel(c)) << "output " << i;
    }
};

class XuGetterTest : public XuRowTest {};

} // namespace

// Comparing sets finds a missing name in either direction, but not a name that appears twice.
TEST(XuCommandTable, EveryRowHasAWireCaseAndEveryCaseARow)
{
    std::set<std::string> rows;
    for (const XuControl &row : XuControls())
        rows.insert(row.exportName);
    std::set<std::string> cases;
    for (const auto &[name, c] : CasesByName())
        cases.insert(name);
    EXPECT_EQ(rows, cases);
}

TEST_P(XuRowTest, SendsItsCommandAndReadsTheReply)
{
    const XuWireCase &c = Case();
    AnswerWithStatus(c.statusAt, 1);
    LogCapture log;
    uint32_t outputs[5] = {};

    ASSERT_EQ(Call(outputs), UVCCAM_OK);

    const std::vector<XuCall> calls = node.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // One command is a SET followed by a GET, and the two differ only in their flags:
    // KSPROPERTY_TYPE_TOPOLOGY (0x10000000) combined with 2 for SET or 1 for GET.
    for (size_t i = 0; i < 2; ++i) {
        const KSP_NODE &p = calls[i].property;
        EXPECT_TRUE(IsEqualGUID(p.Property.Set, kXuPropertySet));
        EXPECT_EQ(p.Property.Id, c.selector);
        EXPECT_EQ(p.Property.Flags, i == 0 ? 0x10000002u : 0x10000001u);
        EXPECT_EQ(p.NodeId, kNodeId);
        EXPECT_EQ(p.Reserved, 0u);
        EXPECT_EQ(calls[i].propertyLength, 32u);
        EXPECT_EQ(calls[i].dataLength, 32u);
    }
    // The expected bytes depend on previous as well as on the case, because the shared buffer
    // still holds older content when a command is built.
    EXPECT_EQ(Bytes(calls[0].request), XuExpectedRequest(c, previous));
    EXPECT_EQ(calls[1].request, calls[0].reply) << "the GET goes out in the SET's buffer";

    if (!c.setter) {
        const std::vector<uint32_t> expected = XuExpectedOutputs(c, reply);
        EXPECT_EQ(std::vector<uint32_t>(outputs, outputs + c.outputCount), expected);
    }
    EXPECT_EQ(log.Count(XuFormat(c.passed, Shown(outputs))), 1u);
    const std::wstring replyLine =
        L"GetVideoControlRequestTRV 51 for control " + std::to_wstring(XuCommandOf(c)) + L" \n";
    EXPECT_EQ(log.Count(replyLine), c.genericReplyLine ? 1u : 0u);
}

TEST_P(XuRowTest, AStatusOtherThanOneFails)
{
    const XuWireCase &c = Case();
    for (BYTE status : {BYTE{0}, BYTE{2}, BYTE{0xFF}}) {
        SCOPED_TRACE(status);
        AnswerWithStatus(c.statusAt, status);
        std::memcpy(DefaultCamera().xuBuffer, previous, sizeof(previous));
        LogCapture log;
        uint32_t outputs[5] = {};

        EXPECT_EQ(Call(outputs), UVCCAM_FAILED);

        if (!c.setter && c.writesOnRefusal) {
            EXPECT_EQ(std::vector<uint32_t>(outputs, outputs + c.outputCount),
                      XuExpectedOutputs(c, reply));
        } else if (!c.setter) {
            ExpectOutputsUntouched(outputs);
        }
        if (c.failed != nullptr) {
            EXPECT_EQ(log.Count(c.failed), 1u);
        }
        EXPECT_FALSE(log.Contains(L"passed"));
    }
}

TEST_P(XuRowTest, NoDeviceGivesMinus2AndSendsNothing)
{
    DefaultCamera().bDeviceOpen = false;
    uint32_t outputs[5] = {};
    EXPECT_EQ(Call(outputs), UVCCAM_NO_DEVICE);
    EXPECT_TRUE(node.Calls().empty());
    if (!Case().setter)
        ExpectOutputsUntouched(outputs);
}

TEST_P(XuRowTest, AClosedChannelFailsWithItsLine)
{
    DefaultCamera().pKsControl.Reset();
    LogCapture log;
    uint32_t outputs[5] = {};

    EXPECT_EQ(Call(outputs), UVCCAM_FAILED);

    EXPECT_EQ(log.Count(L"SetVideoControlTRV :: g_pKsControl is invalid 0\n"), 1u);
    if (Case().failed != nullptr) {
        EXPECT_EQ(log.Count(Case().failed), 1u);
    }
    if (!Case().setter)
        ExpectOutputsUntouched(outputs);
}

TEST_P(XuRowTest, AFailedPropertyCallFails)
{
    const XuWireCase &c = Case();
    // The reply carries a good status, so only the HRESULT can make the command fail.
    AnswerWithStatus(c.statusAt, 1);
    struct Failing {
        const char *half;
        std::deque<HRESULT> results;
        size_t calls;
    };
    // A failed SET ends the command after one call. A failed GET is the second call, so two are
    // recorded.
    for (const Failing &f : {Failing{"SET", {E_FAIL}, 1}, Failing{"GET", {S_OK, E_FAIL}, 2}}) {
        SCOPED_TRACE(f.half);
        node.ClearCalls();
        node.results = f.results;
        LogCapture log;
        uint32_t outputs[5] = {};

        EXPECT_EQ(Call(outputs), UVCCAM_FAILED);

        const std::vector<XuCall> calls = node.Calls();
        ASSERT_EQ(calls.size(), f.calls);
        EXPECT_EQ(log.Count(L"Unable to obtain extension unit 80004005\n"), 1u);
        // The generic forms log the reply line whatever the GET returned (its byte 0 is then
        // what the request carried), and never after a failed SET.
        const std::wstring replyLine = L"GetVideoControlRequestTRV " +
                                       std::to_wstring(calls.back().reply[0]) + L" for control " +
                                       std::to_wstring(XuCommandOf(c)) + L" \n";
        EXPECT_EQ(log.Count(replyLine), c.genericReplyLine && f.calls == 2 ? 1u : 0u);
        EXPECT_FALSE(log.Contains(L"GetVideoControlRequestTRV") && f.calls == 1);
        if (!c.setter)
            ExpectOutputsUntouched(outputs);
    }
}

TEST_P(XuRowTest, AnExceptionEndsWhereTheRowCatchesIt)
{
    const XuWireCase &c = Case();
    // Calls are counted from 0, so the SET itself throws.
    node.throwOnCall = 0;
    LogCapture log;
    uint32_t outputs[5] = {};

    EXPECT_EQ(Call(outputs), UVCCAM_FAILED);

    // An exception caught in the routine becomes an ordinary failure, and the export then logs its
    // usual failed line if it has one. If it gets as far as the export, that line is skipped and
    // only the export's own exception text can appear.
    switch (c.catchSeen) {
    case XuCatchSeen::RoutineText:
        EXPECT_EQ(log.Count(c.routineException), 1u);
        if (c.failed != nullptr) {
            EXPECT_EQ(log.Count(c.failed), 1u);
        }
        break;
    case XuCatchSeen::RoutineQuiet:
        EXPECT_FALSE(log.Contains(L"Exception"));
        EXPECT_EQ(log.Count(c.failed), 1u);
        break;
    case XuCatchSeen::Export:
        if (c.exportException != nullptr) {
            EXPECT_EQ(log.Count(c.exportException), 1u);
        }
        EXPECT_EQ(log.Count(c.failed), 0u);
        break;
    }
    // (Two rows use the same text at both levels; the line then appears once, as checked above.)
    if (c.catchSeen != XuCatchSeen::Export && c.exportException != nullptr &&
        (c.routineException == nullptr || wcscmp(c.exportException, c.routineException) != 0)) {
        EXPECT_EQ(log.Count(c.exportException), 0u);
    }
    if (!c.setter)
        ExpectOutputsUntouched(outputs);
}

TEST_P(XuGetterTest, ANullOutputGivesMinus1BeforeAnythingElse)
{
    for (bool open : {true, false}) {
        DefaultCamera().bDeviceOpen = open;
        for (int nullAt = 0; nullAt < Case().outputCount; ++nullAt) {
            SCOPED_TRACE(nullAt);
            LogCapture log;
            uint32_t outputs[5] = {};
            EXPECT_EQ(Call(outputs, nullAt), UVCCAM_FAILED);
            EXPECT_TRUE(log.Lines().empty());
        }
    }
    EXPECT_TRUE(node.Calls().empty());
}

// Getters run in both suites, as the general tests apply to them too; setters have no outputs to
// pass as null and stay out of the second.
INSTANTIATE_TEST_SUITE_P(Rows, XuRowTest, ::testing::ValuesIn(AllRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Rows, XuGetterTest, ::testing::ValuesIn(Rows(false)), RowName);
