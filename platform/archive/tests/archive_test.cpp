// The object archive: exact bytes, round trips, and refusal of hostile input.
#include "platform/archive/archive.h"

#include <gtest/gtest.h>

#include <random>

using kor::archive::Archive;
using kor::archive::ArchiveError;
using kor::archive::ClassInfo;
using kor::archive::Object;

namespace {

// A leaf with a number and a text.
class Leaf : public Object {
public:
    // ClassInfo the archive uses both to write Leaf's tag and to create a Leaf on load.
    static const ClassInfo kClass;
    const ClassInfo& GetClassInfo() const override { return kClass; }
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteInt32(n);
            ar.WriteString(text);
        } else {
            // Records the schema the archive reports while this object loads, so a test can check
            // it matches the schema stored in the file.
            schemaSeen = ar.GetObjectSchema();
            n = ar.ReadInt32();
            text = ar.ReadString();
        }
    }
    int n = 0;
    std::string text;
    int schemaSeen = -1;
};
// The name and schema stored in the new-class header; the lambda is the factory used when loading.
const ClassInfo Leaf::kClass{"CLeaf", 1, [] { return std::unique_ptr<Object>(new Leaf); }};

// Owns a list of leaves and refers to one of them.
class Tree : public Object {
public:
    static const ClassInfo kClass;
    const ClassInfo& GetClassInfo() const override { return kClass; }
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(leaves.size());
            for (const auto& l : leaves)
                ar.WriteObject(l.get());
            ar.WriteObject(current);
        } else {
            leaves.clear();
            // Each leaf takes at least a 2-byte tag, so a count larger than half the remaining
            // bytes is refused before any leaf is read.
            const size_t n = ar.ReadCount(2);
            for (size_t i = 0; i < n; ++i)
                leaves.push_back(ar.ReadObject<Leaf>());
            // Written after all the leaves, so the reference can only point at a leaf already
            // read.
            current = ar.ReadReference<Leaf>();
        }
    }
    std::vector<std::unique_ptr<Leaf>> leaves;
    Leaf* current = nullptr;
};
const ClassInfo Tree::kClass{"CTree", 2, [] { return std::unique_ptr<Object>(new Tree); }};

// Only Tree and Leaf may be created; the archive is a view over `bytes`, which outlives it inside
// this function.
std::unique_ptr<Tree> Load(const std::string& bytes) {
    Archive ar(bytes, {&Tree::kClass, &Leaf::kClass});
    return ar.ReadObject<Tree>();
}

std::string Store(const Object& o) {
    Archive ar;
    ar.WriteObject(&o);
    return ar.Buffer();
}

// Lowercase hex with two digits per byte, so expected bytes can be written as readable strings.
std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace


// Indices run CTree class 1, tree 2, CLeaf class 3, first leaf 4, second leaf 5, so the second
// leaf reuses class tag 8003 and the reference is 0500.
TEST(Archive, StoresClassTagsBackReferencesAndEncodingsExactly) {
    Tree t;
    for (int i = 0; i < 2; ++i) {
        auto l = std::make_unique<Leaf>();
        l->n = i + 1;
        l->text = i == 0 ? "ab" : "";
        t.leaves.push_back(std::move(l));
    }
    t.current = t.leaves[1].get();
    // ffff schema 2, name "CTree" (index 1), object (2); count 2;
    // ffff schema 1 "CLeaf" (3), leaf (4): 1, "ab"; class tag 8003, leaf (5): 2, "";
    // back-reference to object 5.
    EXPECT_EQ(Hex(Store(t)),
              "ffff0200050043547265650200"
              "ffff01000500434c656166" "01000000" "026162"
              "0380" "02000000" "00"
              "0500");
}

// Each row gives a length and the prefix expected for it, checking both sides of every escape in
// WriteString.
TEST(Archive, StringAndCountLengthEncodings) {
    struct Row {
        size_t length;
        std::string prefixHex;
    } rows[] = {{0, "00"}, {254, "fe"}, {255, "ffff00"}, {65533, "fffdff"}, {65534, "fffffffeff0000"},
                {70000, "ffffff70110100"}};
    for (const Row& r : rows) {
        Archive ar;
        const std::string s(r.length, 'x');
        ar.WriteString(s);
        EXPECT_EQ(Hex(ar.Buffer().substr(0, r.prefixHex.size() / 2)), r.prefixHex) << r.length;
        Archive in(ar.Buffer(), {});
        EXPECT_EQ(in.ReadString(), s) << r.length;
        EXPECT_EQ(in.Remaining(), 0u);
    }
    // 65534 still fits in 16 bits; 65535 and 100000 use the escape. The following string gives
    // ReadCount enough bytes to accept the count.
    for (size_t n : {size_t{0}, size_t{65534}, size_t{65535}, size_t{100000}}) {
        Archive ar;
        ar.WriteCount(n);
        ar.WriteString(std::string(n, 'y'));  // so that the count is plausible
        Archive in(ar.Buffer(), {});
        EXPECT_EQ(in.ReadCount(1), n);
    }
}

// 40000 leaves push the indices past 0x7FFF, so both the 16-bit tags and the escaped 32-bit tags
// are written and read back.
TEST(Archive, RoundTripsManyObjectsPastTheShortIndexRange) {
    Tree t;
    for (int i = 0; i < 40000; ++i) {
        auto l = std::make_unique<Leaf>();
        l->n = i;
        l->text = std::string(1, static_cast<char>(i));
        t.leaves.push_back(std::move(l));
    }
    t.current = t.leaves.back().get();
    auto back = Load(Store(t));
    ASSERT_EQ(back->leaves.size(), 40000u);
    EXPECT_EQ(back->leaves[39999]->n, 39999);
    EXPECT_EQ(back->leaves[12345]->text, std::string(1, static_cast<char>(12345)));
    EXPECT_EQ(back->current, back->leaves.back().get());
    // Schema 1 comes from the Leaf class header, proving GetObjectSchema reports the stored value
    // during loading.
    EXPECT_EQ(back->leaves[0]->schemaSeen, 1);
}

// Each row damages a valid stored tree and names the ArchiveError cause loading must report.
TEST(Archive, RefusesHostileInput) {
    Tree t;
    t.leaves.push_back(std::make_unique<Leaf>());
    t.leaves[0]->text = "hello";
    const std::string good = Store(t);
    struct Row {
        const char* name;
        std::string bytes;
        ArchiveError::Cause cause;
    };
    std::string hugeString = good;
    hugeString.replace(hugeString.find("\x05hello"), 6, std::string("\xff\xff\xff\xff\xff\xff\x7f", 7));
    std::string hugeCount = good;
    hugeCount.replace(13, 2, std::string("\xff\xff\xff\xff\xff\x7f", 6));
    std::string ownedTwice = Store(t);
    ownedTwice.replace(ownedTwice.size() - 2, 2, "");  // drop the reference...
    ownedTwice.replace(13, 2, std::string("\x02\x00", 2));  // ...and claim two leaves
    ownedTwice += std::string("\x04\x00\x00\x00", 4);        // second "leaf" is object 4 again
    std::string wrongClass = Store(t);
    wrongClass.replace(wrongClass.find("CLeaf"), 5, "CTree");
    std::string unknown = Store(t);
    unknown.replace(unknown.find("CLeaf"), 5, "CEvil");
    Row rows[] = {
        {"string longer than the data", hugeString, ArchiveError::Cause::EndOfFile},
        {"count larger than the data", hugeCount, ArchiveError::Cause::BadFormat},
        {"object owned twice", ownedTwice, ArchiveError::Cause::BadFormat},
        {"object of the wrong class", wrongClass, ArchiveError::Cause::BadClass},
        {"unknown class", unknown, ArchiveError::Cause::BadClass},
        {"reference to an unread object", std::string("\x09\x00", 2), ArchiveError::Cause::BadFormat},
        {"empty", "", ArchiveError::Cause::EndOfFile},
    };
    // A row passes only when Load throws ArchiveError with the expected cause; any other exception
    // fails the test.
    for (const Row& r : rows) {
        try {
            Load(r.bytes);
            ADD_FAILURE() << r.name << ": accepted";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.cause(), r.cause) << r.name << ": " << e.what();
        }
    }
}

TEST(Archive, EveryTruncationAndRandomDamageFailsCleanly) {
    Tree t;
    for (int i = 0; i < 5; ++i) {
        t.leaves.push_back(std::make_unique<Leaf>());
        t.leaves.back()->text = std::string(static_cast<size_t>(i) * 100, 'z');
    }
    t.current = t.leaves[2].get();
    const std::string good = Store(t);
    // Every proper prefix must throw, since the data runs out inside some value.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(Load(good.substr(0, n)), ArchiveError) << n;
    // A fixed seed makes the damage repeat on every run; each round overwrites four random bytes.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bad = good;
        for (int k = 0; k < 4; ++k)
            bad[rng() % bad.size()] = static_cast<char>(rng());
        // Damage may still happen to produce a readable tree, so success is allowed; only an
        // exception other than ArchiveError, or a crash, fails.
        try {
            Load(bad);
        } catch (const ArchiveError&) {
        }
    }
}

namespace {

// A reader that keeps only the leaves' numbers and frees each leaf once read.
class Unpacker : public Object {
public:
    // Same name and schema as Tree, so listing this class instead of Tree makes a Tree's bytes
    // load as an Unpacker.
    static const ClassInfo kClass;  // reads what a Tree stores
    const ClassInfo& GetClassInfo() const override { return kClass; }
    void Serialize(Archive& ar) override {
        const size_t n = ar.ReadCount(2);
        for (size_t i = 0; i < n; ++i) {
            std::unique_ptr<Leaf> leaf = ar.ReadObject<Leaf>();
            numbers.push_back(leaf->n);
            // The leaf is freed at the end of this iteration, so the archive must stop handing out
            // a pointer to it.
            ar.Forget(leaf.get());
        }
        current = ar.ReadReference<Leaf>();
    }
    std::vector<int> numbers;
    Leaf* current = nullptr;
};
const ClassInfo Unpacker::kClass{"CTree", 2, [] { return std::unique_ptr<Object>(new Unpacker); }};

}  // namespace

TEST(Archive, AReferenceToAnObjectItsReaderGaveUpIsRefused) {
    Tree t;
    for (int i = 0; i < 2; ++i) {
        t.leaves.push_back(std::make_unique<Leaf>());
        t.leaves.back()->n = i + 7;
    }
    t.current = t.leaves[1].get();
    const std::string withReference = Store(t);
    // Tree's bytes end with a back-reference to the second leaf, which the Unpacker has already
    // forgotten.
    Archive ar(withReference, {&Unpacker::kClass, &Leaf::kClass});
    try {
        (void)ar.ReadObject<Unpacker>();
        ADD_FAILURE() << "a reference to a freed leaf was accepted";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveError::Cause::BadFormat) << e.what();
    }

    t.current = nullptr;  // without the reference the same bytes read
    const std::string withoutReference = Store(t);
    Archive fine(withoutReference, {&Unpacker::kClass, &Leaf::kClass});
    std::unique_ptr<Unpacker> u = fine.ReadObject<Unpacker>();
    ASSERT_TRUE(u);
    // Both leaves were read and freed in order; the null tag reads as a null reference.
    EXPECT_EQ(u->numbers, (std::vector<int>{7, 8}));
    EXPECT_EQ(u->current, nullptr);
}
