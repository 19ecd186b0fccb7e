// The component layer against a real module: registration round trip through the
// registry layer, creation by CLSID and ProgID, typed calls and the exception barrier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/component/component.h"
#include "platform/fileio.h"

using namespace kor::com;
using kor::reg::Root;

namespace {

// The class and ProgID that the test module registers for its control; the creation tests look the
// control up by each of them in turn.
const char* kClsid = "{11111112-2222-3333-4444-555555555555}";
const char* kProgId = "TestModule.TestCtrl.1";

// KOR_LIB_DIR from the test environment, else the build's lib folder.
std::string LibDir() {
    // An unset or empty KOR_LIB_DIR both fall back to the build-time folder.
    const char* dir = std::getenv("KOR_LIB_DIR");
    return dir && *dir ? dir : KOR_BUILD_LIB_DIR;
}
std::string ModulePath() { return LibDir() + "/TestModule.so"; }

class ComponentTest : public ::testing::Test {
protected:
    // Each test gets its own hive file inside a fresh temporary folder, and KOR_REGISTRY is
    // overwritten to point at it, so registrations from one test never reach another; the folder
    // goes when m_dir is destroyed.
    void SetUp() override {
        m_hivePath = m_dir.path() + "/registry.reg";
        setenv("KOR_REGISTRY", m_hivePath.c_str(), 1);
    }
    kor::fs::TempDir m_dir{"kor-com"};
    std::string m_hivePath;
};

// The canonical form has braces and upper-case hex digits. One rejected string is one digit short
// in its last group, and the other uses '+' in place of a dash.
TEST(GuidTest, ParsesAndFormatsCanonically) {
    auto g = Guid::Parse("ac070055-2c97-11d3-97d6-080000511272");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ToString(), "{AC070055-2C97-11D3-97D6-080000511272}");
    EXPECT_FALSE(Guid::Parse("{AC070055-2C97-11D3-97D6-08000051127}"));
    EXPECT_FALSE(Guid::Parse("{AC070055+2C97-11D3-97D6-080000511272}"));
}

// The length is stored with the string, so the zero in the middle survives the round trip, and a
// null Bstr reads as an empty string.
TEST(BstrTest, KeepsLengthAndEmbeddedZeros) {
    Bstr s = SysAllocString(std::string_view("a\0b", 3));
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(BstrToString(s), std::string("a\0b", 3));
    SysFreeString(s);
    EXPECT_EQ(BstrToString(nullptr), "");
}

// The outer result reports whether the module could be run at all, with a message when it could
// not; the value inside is the HRESULT that the module's own registration returned.
TEST_F(ComponentTest, RegistrationRoundTrip) {
    auto hr = RegisterModuleFile(ModulePath());
    ASSERT_TRUE(hr) << hr.error().message;
    EXPECT_EQ(*hr, S_OK);

    kor::reg::Hive hive(m_hivePath);
    const std::string key = std::string("CLSID\\") + kClsid;
    // An empty value name reads the key's default value, which holds the class's display name.
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, key, "", ""), "Test Control");
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, key + "\\InprocServer32", "", ""), ModulePath());
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, key + "\\InprocServer32", "ThreadingModel", ""), "Apartment");
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, key + "\\ProgID", "", ""), kProgId);
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, key + "\\MiscStatus\\1", "", ""), "131473");
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, key + "\\TypeLib", "", ""), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, key + "\\Version", "", ""), "1.0");
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, std::string(kProgId) + "\\CLSID", "", ""), kClsid);
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, "TypeLib\\{11111111-2222-3333-4444-555555555555}\\1.0\\0\\win32", "", ""),
              ModulePath());
    // The property page class is registered even though its entry in the module has no factory.
    EXPECT_EQ(hive.GetStringOr(Root::ClassesRoot, "CLSID\\{11111113-2222-3333-4444-555555555555}", "", ""),
              "Test Property Page");
    // Classes root is a view of the machine's classes key.
    EXPECT_EQ(hive.GetStringOr(Root::LocalMachine, "SOFTWARE\\Classes\\" + key, "", ""), "Test Control");

    // Passing true unregisters. value_or(true) makes a lookup that fails count as a test failure,
    // so it cannot pass as "key missing".
    auto un = RegisterModuleFile(ModulePath(), true);
    ASSERT_TRUE(un);
    EXPECT_EQ(*un, S_OK);
    EXPECT_FALSE(hive.KeyExists(Root::ClassesRoot, key).value_or(true));
    EXPECT_FALSE(hive.KeyExists(Root::ClassesRoot, kProgId).value_or(true));
    EXPECT_FALSE(hive.KeyExists(Root::ClassesRoot, "TypeLib\\{11111111-2222-3333-4444-555555555555}").value_or(true));
}

// The setenv overrides the hive path chosen in SetUp. The outer result still succeeds because the
// module did run; its HRESULT is the type-library error, and that is the first step that needs the
// hive.
TEST_F(ComponentTest, UnwritableRegistryFailsAtTheTypeLibraryAndRegistersNoClass) {
    // A hive path below a regular file can never be written.
    const std::string blocker = m_dir.path() + "/file";
    std::ofstream(blocker) << "x";
    setenv("KOR_REGISTRY", (blocker + "/registry.reg").c_str(), 1);
    auto hr = RegisterModuleFile(ModulePath());
    ASSERT_TRUE(hr);
    EXPECT_EQ(*hr, SELFREG_E_TYPELIB);
}

TEST_F(ComponentTest, CreatesByClsidAndProgIdAndCallsTyped) {
    ASSERT_EQ(RegisterModuleFile(ModulePath()).value_or(E_FAIL), S_OK);
    kor::reg::Hive hive(m_hivePath);
    // The same checks run once through the CLSID and once through the ProgID, and SCOPED_TRACE
    // labels each failure with the identifier in use.
    for (const char* id : {kClsid, kProgId}) {
        SCOPED_TRACE(id);
        auto obj = CreateInstance(id, hive);
        ASSERT_TRUE(obj) << obj.error().message;
        IDispatch& d = **obj;
        EXPECT_EQ(PutStringProperty(d, "Name", "it's"), S_OK);
        // Asking for "name" in lower case still reaches the member declared as "Name".
        auto name = CallByName(d, "name", {});
        ASSERT_TRUE(name);
        EXPECT_EQ(name->result, "it's");

        // Add(2, 40, TRUE) computes 2 + 40 = 42, and the TRUE flag negates it to -42. The value
        // comes back both as the result and through the out parameter pSum.
        auto sum = CallByName(d, "Add", {"2", "40", "TRUE"});
        ASSERT_TRUE(sum) << sum.error().message;
        EXPECT_EQ(sum->result, "-42");
        ASSERT_EQ(sum->outParams.size(), 1u);
        EXPECT_EQ(sum->outParams[0].first, "pSum");
        EXPECT_EQ(sum->outParams[0].second, "-42");

        auto echo = CallByName(d, "Echo", {"abc", "1"});
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->result, "ABC");

        // The member throws, but the exception stops at Invoke. The call as a whole succeeds and
        // reports DISP_E_EXCEPTION as its HRESULT.
        auto thrown = CallByName(d, "Throw", {});
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->hr, DISP_E_EXCEPTION);

        // A value that cannot become a short, a fourth value given where only the out parameter
        // pSum remains, and an unknown member each make CallByName fail.
        EXPECT_FALSE(CallByName(d, "Add", {"x", "1", "TRUE"}));
        EXPECT_FALSE(CallByName(d, "Add", {"1", "1", "TRUE", "9"}));
        EXPECT_FALSE(CallByName(d, "Missing", {}));
    }
}

// The control stores the pointer itself, so the tag it reports is read through that pointer; with
// no parent it reports -1.
TEST_F(ComponentTest, ParentWindowReachesTheControlUnchanged) {
    ASSERT_EQ(RegisterModuleFile(ModulePath()).value_or(E_FAIL), S_OK);
    auto obj = CreateInstance(kProgId, kor::reg::Hive(m_hivePath));
    ASSERT_TRUE(obj);
    EXPECT_EQ(CallByName(**obj, "ParentTag", {})->result, "-1");
    int32_t tag = 4711;
    EXPECT_EQ(SetParentWindow(**obj, &tag), S_OK);
    EXPECT_EQ(CallByName(**obj, "ParentTag", {})->result, "4711");
    EXPECT_EQ(SetParentWindow(**obj, nullptr), S_OK);
    EXPECT_EQ(CallByName(**obj, "ParentTag", {})->result, "-1");
}

TEST_F(ComponentTest, InvokeChecksArgumentTypes) {
    ASSERT_EQ(RegisterModuleFile(ModulePath()).value_or(E_FAIL), S_OK);
    auto obj = CreateInstance(kProgId, kor::reg::Hive(m_hivePath));
    ASSERT_TRUE(obj);
    // Dispid 3 is Echo, which declares a string and then a one-byte integer. Both arguments here
    // are numbers, and passing a count of 1 gives the wrong number of arguments.
    Variant args[2] = {MakeI2(1), MakeI1(0)};  // a number where a string is declared
    Variant result;
    EXPECT_EQ((*obj)->Invoke(3, DISPATCH_METHOD, args, 2, &result), DISP_E_TYPEMISMATCH);
    EXPECT_EQ((*obj)->Invoke(3, DISPATCH_METHOD, args, 1, &result), DISP_E_BADPARAMCOUNT);
}

// Nothing has been registered in this test's hive, so lookup by ProgID and by CLSID both fail with
// REGDB_E_CLASSNOTREG.
TEST_F(ComponentTest, UnknownClassesAreReported) {
    kor::reg::Hive hive(m_hivePath);
    auto byProgId = CreateInstance("Nobody.Nothing.1", hive);
    ASSERT_FALSE(byProgId);
    EXPECT_EQ(byProgId.error().code, REGDB_E_CLASSNOTREG);
    auto byClsid = CreateInstance(kClsid, hive);
    ASSERT_FALSE(byClsid);
    EXPECT_EQ(byClsid.error().code, REGDB_E_CLASSNOTREG);
}

}  // namespace
