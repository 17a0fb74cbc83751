/*
 * Tests reading and writing of property lists in the XML, binary and old-style formats. Object
 * trees are built with small helpers, turned into bytes by PropertyList and read back either by
 * PropertyList itself or by Python's plistlib, whose output serves as an independent reference.
 * Trees are compared through canonical(), which makes a string of a tree and "(null)" of a refused
 * input, so most tests are tables of input and expected text. For refusals the binary inputs are
 * put together byte by byte with binaryPropertyList() and damaged by its two companions, and XML
 * inputs are wrapped by xmlPlist(). The last tests cover files, including what a failed write
 * leaves on disk.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Null.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Value.h>

#include "FileTestSupport.h"
#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using filetest::TemporaryDirectory;
using plisttest::canonical;
using px::Array;
using px::Boolean;
using px::Data;
using px::Date;
using px::Dictionary;
using px::Number;
using px::Object;
using px::PropertyList;
using px::PropertyListFormat;
using px::PropertyListMutability;
using px::Ref;
using px::String;

Ref<String> text(const char* utf8) { return String::withUTF8(utf8); }

// Takes a view so that the contents may hold zero bytes. A plain literal is measured up to its
// first zero byte, so such contents need a view with an explicit length, as in the "booleans and
// data" row.
Ref<Data> bytes(std::string_view contents)
{
    return Data::withBytes(contents.data(), static_cast<px::Index>(contents.size()));
}

// Collects the elements in a mutable array and returns a copy of it, so that the tests start from
// a finished value and not from the array under construction.
Ref<Array> array(std::initializer_list<Ref<Object>> elements)
{
    Ref<Array> result = Array::mutableArray();
    for (const auto& element : elements)
        result->addObject(element.get());
    return result->copy();
}

// Plain C strings serve as keys and become String objects here. The order of the entries does not
// matter for the comparisons, because canonical() sorts by key.
Ref<Dictionary> dictionary(std::initializer_list<std::pair<const char*, Ref<Object>>> entries)
{
    Ref<Dictionary> result = Dictionary::mutableDictionary();
    for (const auto& [key, value] : entries)
        result->setObject(value.get(), text(key).get());
    return result->copy();
}

// Counts seconds from the start of 2001. canonical() prints the same moment in microseconds, so
// date(5e9) becomes "t:5000000000000000".
Ref<Date> date(double secondsSinceReferenceDate)
{
    return Date::dateWithTimeIntervalSinceReferenceDate(secondsSinceReferenceDate);
}

// The depth counts the arrays themselves: 1 is a single empty array and 3 is [[[]]], since the
// loop wraps the innermost one depth - 1 times. The limit tests depend on this count.
Ref<Array> nestedArrays(unsigned depth)
{
    Ref<Array> inner = Array::array();
    for (unsigned level = 1; level < depth; ++level)
        inner = array({inner});
    return inner;
}

// The result appears in failure messages and also as the extension of the files that Python reads.
std::string formatName(PropertyListFormat format)
{
    return format == PropertyListFormat::XML ? "XML" : format == PropertyListFormat::Binary ? "binary" : "old-style";
}

// A fatal assertion in a helper only leaves that helper, not the test that called it. Returning
// whether a fatal failure was recorded lets the caller stop with an assertion of its own.
bool writeBytes(const std::string& path, const Data* data)
{
    filetest::writeFile(path, filetest::textOf(data));
    return !::testing::Test::HasFatalFailure();
}

// ---- Round trips with Python's plistlib ---------------------------------------------

struct WriteCase {
    const char* name;
    Ref<Object> plist;
    // What plistlib reads back. Expected values are the C limits, reals to
    // the 17 significant digits that "%.17g" prints, and plistlib's own
    // reading: XML holds dates to the second, binary to the microsecond.
    std::string expectedFromXML;
    // In the table below this differs from the XML text only for dates with a fraction of a
    // second.
    std::string expectedFromBinary;
};

// Supplies two tests, the one that lets Python read the output and the one that reads it back with
// PropertyList. Both compare with the same strings, so a row added here is checked by either
// reader.
std::vector<WriteCase> writeCases()
{
    // 2^63 is 9223372036854775808, one more than the largest signed 64-bit value. It is the first
    // of the integers that can only be kept as unsigned.
    const uint64_t twoTo63 = uint64_t(1) << 63;
    std::string integers = "[i:-128,i:-32768,i:-2147483648,i:-9223372036854775808,i:255,i:65535,i:4294967295,"
                           "i:9223372036854775807,i:9223372036854775808,i:18446744073709551615,i:0,i:-1]";
    // The last value is the double 3.0, which must print as "r:3" and not as "i:3": a whole number
    // written as a real has to remain a real. Seventeen digits are enough to tell any two doubles
    // apart, so equal text means an equal value.
    std::string reals = "[r:0.10000000000000001,r:-2.4999999999999999e-07,r:1.0000000000000001e+300,"
                        "r:4.9406564584124654e-324,r:1.5,r:inf,r:-inf,r:nan,r:3]";
    std::string strings = R"([s:"",s:"plain",s:"<a & b> \"q\" 'a'",s:"tab\tnew\nline",)"
                          R"(s:"\u00e9 \u00fc \u65e5\u672c",s:"\ud83d\ude00"])";
    // Keys stand in sorted order at each level, for example "h" before "w", although the
    // dictionary below is built in another order.
    std::string nested = R"({"empty":[],"flags":{"on":true},"name":s:"Pellix",)"
                         R"("sizes":[{"h":i:842,"w":i:595},{}]})";
    return {
        {"integers of every width", array({Number::numberWithChar(-128), Number::numberWithShort(-32768),
            Number::numberWithInt(INT_MIN), Number::numberWithLongLong(LLONG_MIN), Number::numberWithUnsignedChar(255),
            Number::numberWithUnsignedShort(65535), Number::numberWithUnsignedInt(UINT_MAX),
            Number::numberWithLongLong(LLONG_MAX), Number::numberWithUnsignedLongLong(twoTo63),
            Number::numberWithUnsignedLongLong(ULLONG_MAX), Number::numberWithInt(0), Number::numberWithInt(-1)}),
            integers, integers},
        {"reals", array({Number::numberWithDouble(0.1), Number::numberWithDouble(-2.5e-7),
            Number::numberWithDouble(1e300), Number::numberWithDouble(5e-324), Number::numberWithFloat(1.5f),
            Number::numberWithDouble(INFINITY), Number::numberWithDouble(-INFINITY), Number::numberWithDouble(NAN),
            Number::numberWithDouble(3.0)}),
            reals, reals},
        {"strings", array({text(""), text("plain"), text("<a & b> \"q\" 'a'"), text("tab\tnew\nline"),
            text("é ü 日本"), text("😀")}),
            strings, strings},
        {"booleans and data", array({Boolean::trueValue(), Boolean::falseValue(), bytes(""),
            bytes(std::string_view("\x00\x01\x7f\x80\xff", 5))}),
            "[true,false,d:,d:00017f80ff]", "[true,false,d:,d:00017f80ff]"},
        // The reference date, 1999-01-01, a date past the 32-bit seconds of
        // 2069, and two with fractions (XML keeps the second they fall in).
        {"dates", array({date(0), date(-63158400), date(5e9), date(1234567890.5), date(-0.25)}),
            "[t:0,t:-63158400000000,t:5000000000000000,t:1234567890000000,t:-1000000]",
            "[t:0,t:-63158400000000,t:5000000000000000,t:1234567890500000,t:-250000]"},
        {"nested containers",
            dictionary({{"name", text("Pellix")},
                {"sizes", array({dictionary({{"w", Number::numberWithInt(595)}, {"h", Number::numberWithInt(842)}}),
                              dictionary({})})},
                {"empty", Array::array()}, {"flags", dictionary({{"on", Boolean::trueValue()}})}}),
            nested, nested},
        {"a string at the root", text("root"), R"(s:"root")", R"(s:"root")"},
    };
}

// Writes each row in both formats, lets one Python process read all the files, and compares its
// printed text with the row. Starting Python once for the whole table saves a start per file.
TEST(PropertyListTest, WhatTheLayerWritesPythonReadsValueForValue)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    std::vector<WriteCase> rows = writeCases();
    std::vector<std::string> paths;
    for (size_t i = 0; i < rows.size(); ++i) {
        for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
            Ref<Data> data = PropertyList::dataWithPropertyList(rows[i].plist.get(), format);
            ASSERT_TRUE(data) << rows[i].name << " in " << formatName(format);
            paths.push_back(directory.path(std::to_string(i) + "." + formatName(format)));
            ASSERT_TRUE(writeBytes(paths.back(), data.get()));
        }
    }
    // The shared text brings the imports and the Python version of canonical(); only the loop over
    // the paths is added. Line feeds inside strings are escaped there, so each file produces
    // exactly one line.
    std::string script = std::string(plisttest::PythonCanonical) + R"PY(
for path in sys.argv[1:]:
    with open(path, 'rb') as f:
        print(canonical(plistlib.load(f)))
)PY";
    std::vector<std::string> lines = plisttest::lines(plisttest::runPython(script, paths));
    // Must hold before the lines are indexed. runPython() also captures the error output, so an
    // extra message from Python shows up here as a wrong count.
    ASSERT_EQ(lines.size(), paths.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(lines[2 * i], rows[i].expectedFromXML) << rows[i].name << " in XML";
        EXPECT_EQ(lines[2 * i + 1], rows[i].expectedFromBinary) << rows[i].name << " in binary";
    }
}

// Sends the same rows through the writer and the reader of the layer. Together with the Python
// test this separates the two directions: a mistake that the writer and the reader share would
// pass here but not there.
TEST(PropertyListTest, WhatTheLayerWritesItReadsBack)
{
    for (const auto& row : writeCases()) {
        for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
            Ref<Data> data = PropertyList::dataWithPropertyList(row.plist.get(), format);
            // Starts with a format that is not among the two being written, so a reader that never
            // fills in this argument fails the comparison below.
            PropertyListFormat formatRead = PropertyListFormat::OpenStep;
            Ref<Object> read = PropertyList::propertyListWithData(data.get(), PropertyListMutability::Immutable, &formatRead);
            // The XML expectation applies to the layer's own reader too: 1234567890.5 seconds
            // comes back as 1234567890, because the fraction was not written.
            EXPECT_EQ(canonical(read.get()),
                format == PropertyListFormat::XML ? row.expectedFromXML : row.expectedFromBinary)
                << row.name << " in " << formatName(format);
            EXPECT_EQ(formatRead, format) << row.name;
        }
    }
}

// Compares the doubles themselves and not their canonical text, which rounds to microseconds: 1e-7
// seconds would print as "t:0" and its loss would go unnoticed.
TEST(PropertyListTest, BinaryFormKeepsEveryDateExactly)
{
    // Times that libplist's date accessor cannot give back whole: far
    // outside 32-bit seconds, fractions below a microsecond, a negative
    // fraction of the first second before the reference date.
    for (double seconds : {1e15, -1e15, 1e-7, -0.5, -1234.000001, 86400.123456789, 0x1p-1074}) {
        Ref<Data> binary = PropertyList::dataWithPropertyList(date(seconds).get(), PropertyListFormat::Binary);
        Ref<Object> plist = PropertyList::propertyListWithData(binary.get());
        auto* read = dynamic_cast<Date*>(plist.get());
        ASSERT_TRUE(read) << seconds;
        // Exact equality is intended. The binary form stores a date as a 64-bit real, so nothing
        // needs to be rounded on the way, not even for 0x1p-1074, the smallest positive double.
        EXPECT_EQ(read->timeIntervalSinceReferenceDate(), seconds);
    }
}

// The opposite direction: plistlib writes one dictionary in both formats and prints what it reads
// back from each, and the layer must arrive at the same text for each entry.
TEST(PropertyListTest, WhatPythonWritesTheLayerReadsValueForValue)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    // Every type, integers at the edges of each width plistlib chooses,
    // dates before 1933 and after 2069 (outside 32-bit seconds), with and
    // without microseconds, and nesting. For each format the script prints
    // one line per entry: the key, a tab, and what plistlib reads back.
    std::string script = std::string(plisttest::PythonCanonical) + R"PY(
value = {
    'integers': [0, 1, -1, -5, 127, 128, 255, 256, 65535, 65536, 2**31, 2**32, -2**31 - 1,
                 2**63 - 1, -2**63, 2**63, 2**64 - 1],
    'reals': [0.1, -1e-300, 1.7976931348623157e308, float('inf'), -0.5],
    'text': ['', 'ascii', '\u00e9 \u65e5\u672c \U0001F600', '<&> "quoted"'],
    'truth': [True, False],
    'bytes': [b'', bytes(range(256))],
    'dates': [datetime.datetime(2001, 1, 1), datetime.datetime(2020, 5, 17, 12, 34, 56, 789012),
              datetime.datetime(1900, 1, 1), datetime.datetime(2200, 12, 31, 23, 59, 59),
              datetime.datetime(2000, 12, 31, 23, 59, 59, 750000)],
    'nested': [{'a': [[], {}]}, [[['deep']]]],
    '\u00fcml\u00e4ut key': 'value',
}
for path, fmt in ((sys.argv[1], plistlib.FMT_XML), (sys.argv[2], plistlib.FMT_BINARY)):
    data = plistlib.dumps(value, fmt=fmt)
    with open(path, 'wb') as f:
        f.write(data)
    for key, element in sorted(plistlib.loads(data).items()):
        print(json.dumps(key) + '\t' + canonical(element))
)PY";
    // The output holds two blocks of equal length, first the entries of the XML file, then those
    // of the binary one, each block sorted by key.
    std::vector<std::string> lines = plisttest::lines(
        plisttest::runPython(script, {directory.path("python.xml"), directory.path("python.bin")}));
    ASSERT_EQ(lines.size() % 2, 0u);
    size_t entries = lines.size() / 2;
    // The eight keys of the Python dictionary. This number has to follow when a key is added to or
    // removed from the script.
    ASSERT_EQ(entries, 8u);

    // The second member is the index of a file's first line: 0 for XML and, with eight entries, 8
    // for binary.
    for (auto [file, firstLine, format] : {std::tuple {"python.xml", size_t(0), PropertyListFormat::XML},
             std::tuple {"python.bin", entries, PropertyListFormat::Binary}}) {
        Ref<Dictionary> read = PropertyList::dictionaryWithContentsOfFile(directory.string(file).get());
        ASSERT_TRUE(read) << file;
        // Mutable containers and leaves read the same values.
        Ref<Data> data = filetest::dataOf(filetest::readFile(directory.path(file)));
        PropertyListFormat formatRead = PropertyListFormat::OpenStep;
        // A second reading of the same bytes with the other extreme of mutability. The option may
        // change what the objects allow but not what they contain.
        Ref<Object> mutableRead = PropertyList::propertyListWithData(data.get(),
            PropertyListMutability::MutableContainersAndLeaves, &formatRead);
        EXPECT_EQ(formatRead, format) << file;
        EXPECT_EQ(canonical(mutableRead.get()), canonical(read.get())) << file;
        EXPECT_EQ(read->count(), static_cast<px::Index>(entries)) << file;
        for (size_t line = firstLine; line < firstLine + entries; ++line) {
            // Tabs inside a key would be printed in escaped form, so the first tab in the line is
            // the separator.
            size_t tab = lines[line].find('\t');
            ASSERT_NE(tab, std::string::npos) << lines[line];
            std::string key = lines[line].substr(0, tab);
            // Stays null when no key matches. canonical() then gives "(null)", and the comparison
            // fails with the key and the file in its message.
            Object* element = nullptr;
            // Walks through the entries because the key is known only in its JSON form, with
            // non-ASCII letters as escapes. Applying json() to the stored keys is simpler than
            // decoding that form. The value found is borrowed from read, which outlives its use.
            read->forEach([&](Object* entryKey, Object* entryValue) {
                if (plisttest::json(static_cast<String*>(entryKey)) == key)
                    element = entryValue;
            });
            EXPECT_EQ(canonical(element), lines[line].substr(tab + 1)) << key << " in " << file;
        }
    }
}

// ---- Mutability -------------------------------------------------------------------------

TEST(PropertyListTest, MutabilityOptionsReachContainersAndLeaves)
{
    // One string and one data object inside an array inside a dictionary: enough to see both
    // nested levels of containers and both kinds of leaves that can be mutable.
    Ref<Dictionary> source = dictionary({{"list", array({text("word"), bytes("\x01")})}});
    // The same contents written by hand, because PropertyList reads the old-style format but does
    // not write it.
    const char* oldStyle = "{ list = ( word, <01> ); }";
    struct Row {
        PropertyListMutability mutability;
        bool containersMutable;
        bool leavesMutable;
    } rows[] = {
        {PropertyListMutability::Immutable, false, false},
        {PropertyListMutability::MutableContainers, true, false},
        {PropertyListMutability::MutableContainersAndLeaves, true, true},
    };
    for (const auto& row : rows) {
        // The three formats are read with each option, so the option has to hold in each of them
        // and not only in one.
        std::vector<std::pair<std::string, Ref<Data>>> inputs = {
            {"XML", PropertyList::dataWithPropertyList(source.get(), PropertyListFormat::XML)},
            {"binary", PropertyList::dataWithPropertyList(source.get(), PropertyListFormat::Binary)},
            {"old-style", bytes(oldStyle)},
        };
        for (const auto& [name, data] : inputs) {
            SCOPED_TRACE(name + " with option " + std::to_string(static_cast<int>(row.mutability)));
            Ref<Object> read = PropertyList::propertyListWithData(data.get(), row.mutability);
            auto* root = dynamic_cast<Dictionary*>(read.get());
            ASSERT_TRUE(root);
            auto* list = dynamic_cast<Array*>(root->objectForKey(text("list").get()));
            ASSERT_TRUE(list);
            ASSERT_EQ(list->count(), 2);
            auto* word = dynamic_cast<String*>(list->objectAtIndex(0));
            auto* data0 = dynamic_cast<Data*>(list->objectAtIndex(1));
            // Both casts must have succeeded before the mutability of the leaves is asked for
            // below.
            ASSERT_TRUE(word && data0);
            // The root and the nested array are checked separately, since an option applied to the
            // outermost object alone would pass the first check and fail the second.
            EXPECT_EQ(root->isMutable(), row.containersMutable);
            EXPECT_EQ(list->isMutable(), row.containersMutable);
            EXPECT_EQ(word->isMutable(), row.leavesMutable);
            EXPECT_EQ(data0->isMutable(), row.leavesMutable);
            if (row.containersMutable) {
                list->addObject(text("added").get()); // a mutable container really takes edits
                EXPECT_EQ(list->count(), 3);
            }
        }
    }
}

// ---- What is not a property list -------------------------------------------------------

TEST(PropertyListTest, ObjectsThatAreNotPropertyListsAreNotWritten)
{
    // Dictionaries accept keys that are not strings, but a property list does not. The container
    // is therefore valid as an object and must be refused only on writing.
    Ref<Dictionary> numberKey = Dictionary::mutableDictionary();
    numberKey->setObject(text("value").get(), Number::numberWithInt(1).get());
    // The array holds a reference to itself, so a writer that followed it without a limit or a
    // cycle check would never finish.
    Ref<Array> selfContaining = Array::mutableArray();
    selfContaining->addObject(selfContaining.get());
    // UTF-16 units given one by one, because these texts cannot be written as UTF-8 literals: a
    // zero unit in the middle, then a high surrogate without its partner, then a low one without
    // its partner.
    char16_t withNul[] = {u'a', 0, u'b'};
    char16_t loneHighSurrogate[] = {u'a', 0xd83d};
    char16_t loneLowSurrogate[] = {0xde00, u'b'};
    struct Row {
        const char* name;
        Ref<Object> plist;
    } rows[] = {
        {"the null object", px::Null::null()},
        {"the null object inside an array", array({text("a"), px::Null::null()})},
        {"a boxed pointer", px::Value::valueWithPointer(nullptr)},
        {"a dictionary with a number key", numberKey},
        {"a string holding U+0000", String::withCharacters(withNul, 3)},
        {"a string ending in half a surrogate pair", String::withCharacters(loneHighSurrogate, 2)},
        {"a string starting with half a surrogate pair", String::withCharacters(loneLowSurrogate, 2)},
        {"a date at no time", date(NAN)},
        {"an array that contains itself", selfContaining},
        {"nesting deeper than the limit", nestedArrays(PropertyList::MaximumDepth + 1)},
    };
    // isValid() has to agree with the writer, so each row is refused by both.
    for (const auto& row : rows) {
        EXPECT_FALSE(PropertyList::dataWithPropertyList(row.plist.get(), PropertyListFormat::XML)) << row.name;
        EXPECT_FALSE(PropertyList::dataWithPropertyList(row.plist.get(), PropertyListFormat::Binary)) << row.name;
        EXPECT_FALSE(PropertyList::isValid(row.plist.get(), PropertyListFormat::XML)) << row.name;
    }
    selfContaining->removeAllObjects(); // break the cycle so the array can go

    // The deepest nesting that is still allowed. Paired with the row of one level more, it pins
    // the limit to the exact number.
    Ref<Array> deepest = nestedArrays(PropertyList::MaximumDepth);
    EXPECT_TRUE(PropertyList::isValid(deepest.get(), PropertyListFormat::Binary));
    // The object was found valid just above, so the refusal can only be due to the format.
    EXPECT_FALSE(PropertyList::dataWithPropertyList(deepest.get(), PropertyListFormat::OpenStep))
        << "the old-style format is read only";
    EXPECT_FALSE(PropertyList::dataWithPropertyList(nullptr, PropertyListFormat::XML));
}

// Binary input whose structure would make libplist build an enormous tree
// (shared containers, cycles) or recurse without bound.
std::string binaryPropertyList(const std::vector<std::string>& objects, size_t topObject = 0)
{
    // Lays out a binary property list: an 8-byte header, the given objects one after another, a
    // table with their offsets, and a 32-byte trailer. The objects are copied as they are, so a
    // test can pass broken ones. With the single object "\x08" the object sits at offset 8, the
    // table at 9, and the whole text has 8 + 1 + 2 + 32 = 43 bytes.
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    for (const auto& object : objects) {
        // Offsets count from the start of the whole text, header included, so the first one is 8.
        offsets.push_back(out.size());
        out += object;
    }
    size_t offsetTable = out.size();
    // Each offset takes two bytes, the high one first, to match the offset size given in the
    // trailer. The objects must therefore begin below offset 65536.
    for (size_t offset : offsets) {
        out += static_cast<char>(offset >> 8);
        out += static_cast<char>(offset & 0xff);
    }
    // Fields that are not set below remain zero.
    std::string trailer(32, '\0');
    trailer[6] = 2; // offset size
    trailer[7] = 2; // reference size
    // Writes eight bytes from the last to the first, so that the high byte comes first. put64(8,
    // 3) leaves 3 in byte 15 and zeros in bytes 8 to 14, which is why single-byte changes to the
    // trailer aim at the last byte of a field.
    auto put64 = [&](size_t at, uint64_t value) {
        for (int i = 7; i >= 0; --i, value >>= 8)
            trailer[at + static_cast<size_t>(i)] = static_cast<char>(value & 0xff);
    };
    // Three fields follow in their fixed order: the number of objects, the index of the root
    // object and the place where the offset table starts.
    put64(8, objects.size());
    put64(16, topObject);
    put64(24, offsetTable);
    return out + trailer;
}

std::string arrayObject(std::vector<uint16_t> references)
{
    // The high four bits mark an array and the low four hold its count, so at most 14 references
    // fit; 15 would announce a separate count. A call with the single reference 7 gives the bytes
    // A1 00 07.
    std::string object(1, static_cast<char>(0xA0 | references.size()));
    for (uint16_t reference : references) {
        object += static_cast<char>(reference >> 8);
        object += static_cast<char>(reference & 0xff);
    }
    return object;
}

// Feeds inputs that are damaged, endless or too deep, in all three formats. Besides giving
// nothing, the reader must come back at all, without exhausting memory or stack.
TEST(PropertyListTest, MalformedInputReadsAsNothing)
{
    // 40 arrays, each holding the next one twice: 2^40 nodes once expanded.
    std::vector<std::string> shared;
    for (uint16_t i = 0; i < 40; ++i)
        shared.push_back(arrayObject({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1)}));
    // Object 40, the empty array that the last of the 40 refers to. With it the references are all
    // valid, and only the size after expansion speaks against the input.
    shared.push_back(arrayObject({}));
    // Builds `length` arrays nested in one another: length - 1 that each hold the next object, and
    // an empty one at the end. chain(3) gives A1 00 01, A1 00 02 and A0, so the length is counted
    // like the depth in nestedArrays().
    auto chain = [](unsigned length) {
        std::vector<std::string> objects;
        for (uint16_t i = 0; i + 1u < length; ++i)
            objects.push_back(arrayObject({static_cast<uint16_t>(i + 1)}));
        objects.push_back(arrayObject({}));
        return objects;
    };
    // The elements are never closed. What matters is that a reader calling itself once per level
    // has to stop at its limit long before 100000 levels use up the stack.
    std::string deepXML = "<plist>";
    for (int i = 0; i < 100000; ++i)
        deepXML += "<array>";
    // A list that is correct as a whole. Cutting five bytes off its end leaves the header in place
    // but shortens the trailer.
    std::string validBinary = filetest::textOf(
        PropertyList::dataWithPropertyList(dictionary({{"key", text("value")}}).get(), PropertyListFormat::Binary).get());
    struct Row {
        const char* name;
        // A std::string with its own length, so inputs may hold zero bytes. They are passed on
        // below with data() and size().
        std::string input;
    } rows[] = {
        {"empty input", ""},
        {"containers shared exponentially", binaryPropertyList(shared)},
        {"an array that contains itself", binaryPropertyList({arrayObject({0})})},
        {"binary nesting deeper than the limit", binaryPropertyList(chain(PropertyList::MaximumDepth + 1))},
        {"XML nesting far deeper than the limit", deepXML},
        {"a reference to an object that does not exist", binaryPropertyList({arrayObject({7})})},
        {"a top object that does not exist", binaryPropertyList({arrayObject({})}, 3)},
        // A dictionary of one entry (objects 1 and 2) whose key is no
        // proper string.
        {"a dictionary key holding U+0000",
            binaryPropertyList({std::string("\xD1\x00\x01\x00\x02", 5), std::string("\x53" "a\0b", 4), "\x51x"})},
        {"a UTF-16 dictionary key holding U+0000",
            binaryPropertyList({std::string("\xD1\x00\x01\x00\x02", 5), std::string("\x62\x00" "a\0\0", 5), "\x51x"})},
        {"a dictionary key that is a number",
            binaryPropertyList({std::string("\xD1\x00\x01\x00\x02", 5), "\x10\x07", "\x51x"})},
        {"a truncated binary property list", validBinary.substr(0, validBinary.size() - 5)},
        {"only the binary header", "bplist00"},
        {"unclosed XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key>"},
        {"XML of no property list", "<?xml version=\"1.0\"?><html></html>"},
        {"text that is no property list", "{ a = ; }"},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(PropertyList::propertyListWithBytes(row.input.data(), row.input.size())) << row.name;
    }
    EXPECT_FALSE(PropertyList::propertyListWithData(nullptr));
    // A null pointer must be refused even though the length claims ten bytes.
    EXPECT_FALSE(PropertyList::propertyListWithBytes(nullptr, 10));

    // Nesting up to the limit is read in every format.
    Ref<Array> deepest = nestedArrays(PropertyList::MaximumDepth);
    // In the old-style format a pair of parentheses is an array, so this text nests exactly
    // MaximumDepth empty levels.
    std::string deepestText(PropertyList::MaximumDepth, '(');
    deepestText += std::string(PropertyList::MaximumDepth, ')');
    // The counterpart of the refusals above: the same depth limit has to let its own value through
    // in XML, in binary and in old-style text.
    for (const auto& input : {PropertyList::dataWithPropertyList(deepest.get(), PropertyListFormat::XML),
             PropertyList::dataWithPropertyList(deepest.get(), PropertyListFormat::Binary), bytes(deepestText)}) {
        EXPECT_TRUE(PropertyList::propertyListWithData(input.get()));
    }
    // The two calls build equal strings, one for the bytes and one for their number, and both
    // temporaries live until the reader has returned.
    EXPECT_TRUE(PropertyList::propertyListWithBytes(binaryPropertyList(chain(PropertyList::MaximumDepth)).data(),
        binaryPropertyList(chain(PropertyList::MaximumDepth)).size()));
}

// `plist` with byte `at` of its 32-byte trailer set to `value`.
std::string withTrailerByte(std::string plist, size_t at, uint8_t value)
{
    // The trailer is the last 32 bytes, so at = 6 is the offset size and at = 31 is the very last
    // byte of the text.
    plist[plist.size() - 32 + at] = static_cast<char>(value);
    return plist;
}

// `plist` (made by binaryPropertyList()) with the offset of object `object`
// set to `offset`.
std::string withObjectOffset(std::string plist, size_t object, uint16_t offset)
{
    // Finds the offset table as a reader would, from the last eight bytes of the trailer, high
    // byte first. The casts to uint8_t keep bytes of 0x80 and above from being extended with their
    // sign.
    size_t tableOffset = 0;
    for (size_t i = 0; i < 8; ++i)
        tableOffset = (tableOffset << 8) | static_cast<uint8_t>(plist[plist.size() - 8 + i]);
    // Table entries are two bytes wide in texts from binaryPropertyList(), so entry 2 begins four
    // bytes into the table.
    plist[tableOffset + 2 * object] = static_cast<char>(offset >> 8);
    plist[tableOffset + 2 * object + 1] = static_cast<char>(offset & 0xff);
    return plist;
}

// Goes through the object types of the binary form one by one, with the text each must give, and
// then through damaged trailers, offsets and counts. In a valid row the object under test is
// usually the root, so its canonical text shows directly how it was read.
TEST(PropertyListTest, BinaryObjectsOfEveryTypeAndTheirRefusals)
{
    using std::string;
    // Markers and payloads as the binary form lays them out (type in the
    // high four bits; integers of 1, 2, 4 and 8 bytes, the 8-byte ones
    // signed; 16-byte integers as plistlib writes unsigned values above
    // INT64_MAX; IEEE reals; dates as float64 seconds since 2001). Expected
    // values: the canonical text, computed by hand from those bytes.
    const string dictionaryOfOne("\xD1\x00\x01\x00\x02", 5); // key object 1, value object 2
    // The base for the damaged rows. The dictionary takes bytes 8 to 12, the key 13 and 14, the
    // value 15 and 16, the offset table 17 to 22 and the trailer 23 to 54, which makes 55 bytes.
    // So size() - 38 is 17, the start of the table, and size() - 20 is 35, inside the trailer. A
    // claimed count of 4 would need 8 bytes of table where only 6 exist.
    string valid = binaryPropertyList({dictionaryOfOne, "\x51k", "\x51v"});
    // The low four bits of a marker are a count or a size. In "\x55hello" they give five
    // characters; for numbers they are a power of two, so \x12 is followed by 4 bytes and \x15 by
    // 32. The value 15 says that the count follows as an integer object: \x5f \x10 \x03 announces
    // three characters.
    struct Row {
        const char* name;
        // A literal converted directly ends at its first zero byte. Rows with zeros in their
        // payload pass the length as well, as in string("\x11\x01\x00", 3), and that number has to
        // change together with the bytes.
        string input;
        const char* expected; // "(null)": refused
    } rows[] = {
        {"false", binaryPropertyList({"\x08"}), "false"},
        {"true", binaryPropertyList({"\x09"}), "true"},
        {"a one-byte integer, unsigned", binaryPropertyList({"\x10\xff"}), "i:255"},
        {"a two-byte integer", binaryPropertyList({string("\x11\x01\x00", 3)}), "i:256"},
        {"a four-byte integer, unsigned", binaryPropertyList({"\x12\xff\xff\xff\xff"}), "i:4294967295"},
        {"an eight-byte integer, signed", binaryPropertyList({"\x13\xff\xff\xff\xff\xff\xff\xff\xfe"}), "i:-2"},
        {"a sixteen-byte integer above INT64_MAX",
            binaryPropertyList({string("\x14\0\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff", 17)}),
            "i:18446744073709551615"},
        {"a sixteen-byte integer below INT64_MIN's 64 bits",
            binaryPropertyList({string("\x14\xff\xff\xff\xff\xff\xff\xff\xff\x80\0\0\0\0\0\0\0", 17)}),
            "i:-9223372036854775808"},
        {"a sixteen-byte integer beyond 64 bits",
            binaryPropertyList({string("\x14\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0", 17)}), "(null)"},
        {"a 32-byte integer", binaryPropertyList({string("\x15") + string(32, '\0')}), "(null)"},
        {"a four-byte real", binaryPropertyList({string("\x22\x3f\xc0\x00\x00", 5)}), "r:1.5"},
        {"an eight-byte real", binaryPropertyList({string("\x23\xbf\xf8\0\0\0\0\0\0", 9)}), "r:-1.5"},
        {"a one-byte real", binaryPropertyList({"\x20\x3f"}), "(null)"},
        {"a date", binaryPropertyList({string("\x33\x41\xcd\x6f\x35\x40\x00\x00\x00", 9)}), "t:987654784000000"},
        {"a date of four bytes", binaryPropertyList({string("\x32\x3f\xc0\x00\x00", 5)}), "(null)"},
        {"data", binaryPropertyList({string("\x43\x00\x01\xff", 4)}), "d:0001ff"},
        {"empty data", binaryPropertyList({"\x40"}), "d:"},
        {"an ASCII string", binaryPropertyList({"\x55hello"}), R"(s:"hello")"},
        {"a string whose count follows the marker", binaryPropertyList({"\x5f\x10\x03" "abc"}), R"(s:"abc")"},
        {"a count of two bytes", binaryPropertyList({string("\x5f\x11\x00\x02" "ab", 6)}), R"(s:"ab")"},
        {"a count that is no integer", binaryPropertyList({"\x5f\x51" "a"}), "(null)"},
        {"a count of sixteen bytes", binaryPropertyList({string("\x5f\x14") + string(15, '\0') + "\x01" "a"}),
            "(null)"},
        {"a UTF-16 string with a surrogate pair",
            binaryPropertyList({string("\x63\x00\xe9\xd8\x3d\xde\x00", 7)}), R"(s:"\u00e9\ud83d\ude00")"},
        {"an array", binaryPropertyList({string("\xA2\x00\x01\x00\x01", 5), "\x10\x07"}), "[i:7,i:7]"},
        {"a set, read as an array", binaryPropertyList({string("\xC1\x00\x01", 3), "\x09"}), "[true]"},
        {"a dictionary", valid, R"({"k":s:"v"})"},
        {"a later equal key replaces an earlier one",
            binaryPropertyList({string("\xD2\x00\x01\x00\x01\x00\x02\x00\x03", 9), "\x51k", "\x51x", "\x51y"}),
            R"({"k":s:"y"})"},
        {"null", binaryPropertyList({string(1, '\0')}), "(null)"},
        {"fill", binaryPropertyList({"\x0f"}), "(null)"},
        {"a UID", binaryPropertyList({"\x80\x05"}), "(null)"},
        {"an ordered set", binaryPropertyList({"\xB0"}), "(null)"},
        {"an unassigned type", binaryPropertyList({"\x70"}), "(null)"},
        // Trailer fields: offset size (6), reference size (7), object count
        // (15, the last byte of 8..15), top object (23), table offset (31).
        {"an offset size of 0", withTrailerByte(valid, 6, 0), "(null)"},
        {"a reference size of 9", withTrailerByte(valid, 7, 9), "(null)"},
        {"no objects", withTrailerByte(valid, 15, 0), "(null)"},
        {"more objects than the offset table holds", withTrailerByte(valid, 15, 4), "(null)"},
        {"a top object past the count", withTrailerByte(valid, 23, 3), "(null)"},
        {"an offset table inside the header", withTrailerByte(valid, 31, 4), "(null)"},
        {"an offset table in the trailer", withTrailerByte(valid, 31, static_cast<uint8_t>(valid.size() - 20)),
            "(null)"},
        {"an offset into the header", withObjectOffset(valid, 2, 3), "(null)"},
        {"an offset into the offset table", withObjectOffset(valid, 2, static_cast<uint16_t>(valid.size() - 38)),
            "(null)"},
        {"a string running into the offset table", binaryPropertyList({"\x55" "ab"}), "(null)"},
        {"a real running into the offset table", binaryPropertyList({"\x23\x00"}), "(null)"},
        {"a count running into the offset table", binaryPropertyList({"\x5f\x13\x00"}), "(null)"},
        {"array references running into the offset table", binaryPropertyList({string("\xA3\x00\x00", 3)}),
            "(null)"},
        {"a value reference to no object", binaryPropertyList({string("\xD1\x00\x01\x00\x09", 5), "\x51k"}),
            "(null)"},
        {"a dictionary that holds itself", binaryPropertyList({string("\xD1\x00\x01\x00\x00", 5), "\x51k"}),
            "(null)"},
        {"two arrays that hold each other",
            binaryPropertyList({string("\xA1\x00\x01", 3), string("\xA1\x00\x00", 3)}), "(null)"},
    };
    for (const auto& row : rows) {
        Ref<Object> read = PropertyList::propertyListWithBytes(row.input.data(), row.input.size());
        // A refused input gives a null reference, which canonical() turns into "(null)". Accepted
        // and refused rows can therefore share this one comparison.
        EXPECT_EQ(canonical(read.get()), row.expected) << row.name;
    }

    // Every shorter prefix of a whole list loses its trailer (shorter than
    // the header it would be old-style text).
    for (size_t length = 8; length < valid.size(); ++length)
        EXPECT_FALSE(PropertyList::propertyListWithBytes(valid.data(), length)) << "the first " << length << " bytes";

    // An object referred to twice is read twice: mutable copies stay apart.
    string shared = binaryPropertyList({string("\xA2\x00\x01\x00\x01", 5), "\x51x"});
    Ref<Object> read = PropertyList::propertyListWithBytes(shared.data(), shared.size(),
        PropertyListMutability::MutableContainersAndLeaves);
    auto* elements = dynamic_cast<Array*>(read.get());
    ASSERT_TRUE(elements && elements->count() == 2);
    // Different pointers for the two elements: were they one object, an edit of the first would
    // also change the second.
    EXPECT_NE(elements->objectAtIndex(0), elements->objectAtIndex(1));
}

// `value` as the one value of an XML property list with the usual prolog.
std::string xmlPlist(const std::string& value)
{
    // Puts the value on a line of its own, so each row using this also shows that white space
    // around the value is ignored. With an empty value the plist element holds nothing but line
    // feeds.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
        + value + "\n</plist>\n";
}

// A table of XML documents, grouped by element type, with the canonical text each must give.
// Accepted forms stand next to near misses, so that a change which makes the reader laxer or
// stricter turns up in the row that describes it.
TEST(PropertyListTest, XMLElementsTextAndTheirRefusals)
{
    using std::string;
    // Expected values: XML 1.0 (entities, character references, CDATA, line
    // ends, which characters a document may hold) and what plistlib reads
    // from the same bytes (integers, reals, dates, base64). Where plistlib
    // is laxer (it ignores unknown elements and stray text, lets a later
    // root value replace an earlier one and stops base64 at padding) the
    // rows refuse.
    string deepArrays;
    // The loop includes MaximumDepth itself and so opens MaximumDepth + 1 arrays, one more than
    // allowed.
    for (unsigned i = 0; i <= PropertyList::MaximumDepth; ++i)
        deepArrays += "<array>";
    // Closes as many arrays as were opened. The document is then well-formed, and only its depth
    // can be the reason for the refusal.
    for (unsigned i = 0; i <= PropertyList::MaximumDepth; ++i)
        deepArrays += "</array>";
    // Dates can be checked by hand. 2020-02-29 is 6998 days after 2001-01-01, or 604627200
    // seconds, and 12:34:56 adds 45296, which gives 604672496 seconds and "t:604672496000000". A
    // date with only a month and a day works the same way: 2001-02-01 is 31 days, or 2678400
    // seconds.
    struct Row {
        const char* name;
        string input;
        const char* expected; // "(null)": refused
    } rows[] = {
        // Text.
        {"a string", xmlPlist("<string>plain text</string>"), R"(s:"plain text")"},
        {"the five predefined entities", xmlPlist("<string>&lt;&gt;&amp;&quot;&apos;</string>"),
            R"(s:"<>&\"'")"},
        {"character references", xmlPlist("<string>&#65;&#x42;&#xe9;&#x1F600;&#233;</string>"),
            R"(s:"AB\u00e9\ud83d\ude00\u00e9")"},
        {"a CDATA section", xmlPlist("<string>a<![CDATA[<b> & ]]c]]>d</string>"), R"(s:"a<b> & ]]cd")"},
        {"a comment and a processing instruction inside text", xmlPlist("<string>a<!-- <x> -->b<?pi x?>c</string>"),
            R"(s:"abc")"},
        {"line ends read as line feeds", xmlPlist("<string>a\r\nb\rc\nd</string>"), R"(s:"a\nb\nc\nd")"},
        {"UTF-8 text", xmlPlist("<string>\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80</string>"),
            R"(s:"\u00e9 \u65e5 \ud83d\ude00")"},
        {"white space kept in a string", xmlPlist("<string> \t </string>"), R"(s:" \t ")"},
        {"empty forms", xmlPlist("<array><string/><string></string><array/><dict/><data/><data></data></array>"),
            R"([s:"",s:"",[],{},d:,d:])"},
        // Integers.
        {"integers at the edges",
            xmlPlist("<array><integer>0</integer><integer>-9223372036854775808</integer>"
                     "<integer>9223372036854775807</integer><integer>18446744073709551615</integer></array>"),
            "[i:0,i:-9223372036854775808,i:9223372036854775807,i:18446744073709551615]"},
        {"hexadecimal integers", xmlPlist("<array><integer>0x1F</integer><integer>0XffffFFFFffffFFFF</integer></array>"),
            "[i:31,i:18446744073709551615]"},
        {"integers with a sign, white space and a leading zero (decimal, not octal)",
            xmlPlist("<array><integer>+7</integer><integer> -3\n</integer><integer>010</integer></array>"),
            "[i:7,i:-3,i:10]"},
        {"an integer above UINT64_MAX", xmlPlist("<integer>18446744073709551616</integer>"), "(null)"},
        {"an integer below INT64_MIN", xmlPlist("<integer>-9223372036854775809</integer>"), "(null)"},
        {"a hexadecimal integer beyond 64 bits", xmlPlist("<integer>0x10000000000000000</integer>"), "(null)"},
        {"a negative hexadecimal integer", xmlPlist("<integer>-0x10</integer>"), "(null)"},
        {"an integer with a fraction", xmlPlist("<integer>1.5</integer>"), "(null)"},
        {"an integer with two signs", xmlPlist("<integer>--1</integer>"), "(null)"},
        {"an empty integer", xmlPlist("<integer></integer>"), "(null)"},
        {"an integer with trailing letters", xmlPlist("<integer>12ab</integer>"), "(null)"},
        // Reals, as plistlib writes them (repr) and float() reads them.
        {"reals", xmlPlist("<array><real>1.5</real><real>-0.25</real><real>1e300</real><real> 2 </real>"
                           "<real>.5</real></array>"),
            "[r:1.5,r:-0.25,r:1.0000000000000001e+300,r:2,r:0.5]"},
        {"reals that are no numbers", xmlPlist("<array><real>nan</real><real>inf</real><real>+inf</real>"
                                               "<real>-inf</real><real>-Infinity</real></array>"),
            "[r:nan,r:inf,r:inf,r:-inf,r:-inf]"},
        {"reals beyond a double's range", xmlPlist("<array><real>1e400</real><real>-1e400</real><real>1e-400</real></array>"),
            "[r:inf,r:-inf,r:0]"},
        {"a real that is no number", xmlPlist("<real>one</real>"), "(null)"},
        {"a real with two points", xmlPlist("<real>1.5.5</real>"), "(null)"},
        {"an empty real", xmlPlist("<real/>"), "(null)"},
        // Booleans.
        {"booleans", xmlPlist("<array><true/><false/><true></true><false > </false></array>"),
            "[true,false,true,false]"},
        {"a boolean holding text", xmlPlist("<true>yes</true>"), "(null)"},
        // Dates: seconds from 2001-01-01 UTC, as microseconds.
        {"dates", xmlPlist("<array><date>2001-01-01T00:00:00Z</date><date>1900-01-01T00:00:00Z</date>"
                           "<date>2020-02-29T12:34:56Z</date><date>2200-12-31T23:59:59Z</date></array>"),
            "[t:0,t:-3187296000000000,t:604672496000000,t:6311347199000000]"},
        {"dates with parts of the time left out, as plistlib reads them",
            xmlPlist("<array><date>2001-02-01Z</date><date>2001-01-01T01Z</date></array>"),
            "[t:2678400000000,t:3600000000]"},
        {"a date without its day", xmlPlist("<date>2001-02Z</date>"), "(null)"},
        {"a day that does not exist", xmlPlist("<date>2021-02-29T00:00:00Z</date>"), "(null)"},
        {"month 13", xmlPlist("<date>2001-13-01T00:00:00Z</date>"), "(null)"},
        {"hour 24", xmlPlist("<date>2001-01-01T24:00:00Z</date>"), "(null)"},
        {"a date without its zone", xmlPlist("<date>2001-01-01T00:00:00</date>"), "(null)"},
        {"a date with a fraction", xmlPlist("<date>2001-01-01T00:00:00.5Z</date>"), "(null)"},
        {"an empty date", xmlPlist("<date></date>"), "(null)"},
        // Data.
        {"data", xmlPlist("<data>AAEC/w==</data>"), "d:000102ff"},
        {"data with white space anywhere", xmlPlist("<data>\n\tAA\r\nE C\n\tZm8=\n</data>"), "d:000102666f"},
        {"data needing one padding character", xmlPlist("<data>AAE=</data>"), "d:0001"},
        {"data without its padding", xmlPlist("<data>AAE</data>"), "(null)"},
        {"data with padding inside", xmlPlist("<data>AA==AAAA</data>"), "(null)"},
        {"data with three padding characters", xmlPlist("<data>A===</data>"), "(null)"},
        {"data with a character outside base64", xmlPlist("<data>AA!A</data>"), "(null)"},
        // Containers.
        {"a dictionary", xmlPlist("<dict>\n\t<key>b</key>\n\t<integer>2</integer>\n\t<key>a</key><true/></dict>"),
            R"({"a":true,"b":i:2})"},
        {"keys with entities and an empty key", xmlPlist("<dict><key>&lt;k&gt;</key><string/><key/><false/></dict>"),
            R"({"":false,"<k>":s:""})"},
        {"a later equal key replaces an earlier one",
            xmlPlist("<dict><key>k</key><string>x</string><key>k</key><string>y</string></dict>"), R"({"k":s:"y"})"},
        {"a key without a value", xmlPlist("<dict><key>k</key></dict>"), "(null)"},
        {"a value without a key", xmlPlist("<dict><string>v</string></dict>"), "(null)"},
        {"two keys in a row", xmlPlist("<dict><key>a</key><key>b</key><true/></dict>"), "(null)"},
        {"a key in an array", xmlPlist("<array><key>k</key></array>"), "(null)"},
        {"nesting one deeper than the limit", xmlPlist(deepArrays), "(null)"},
        // The document around the value.
        {"a byte-order mark, comments, processing instructions and attributes",
            "\xef\xbb\xbf<?xml version='1.0'?><!-- before --><?app data?>\n"
            "<plist version=\"1.0\" xmlns:x='y'><!-- in --><array ><true/></array><?pi?></plist><!-- after -->\n",
            "[true]"},
        {"an internal subset, skipped", "<?xml version=\"1.0\"?><!DOCTYPE plist [ <!ENTITY e \"x]>\"> <!-- ] --> ]>"
                                        "<plist><string>ok</string></plist>",
            R"(s:"ok")"},
        {"a reference to an entity the subset declares",
            "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>&e;</string></plist>", "(null)"},
        {"a value at the root without <plist>", "<?xml version=\"1.0\"?>\n<array><integer>1</integer></array>\n",
            "[i:1]"},
        {"an empty plist element", xmlPlist(""), "(null)"},
        {"two values in the plist element", xmlPlist("<true/><false/>"), "(null)"},
        {"a plist element inside a value", xmlPlist("<array><plist/></array>"), "(null)"},
        {"an unknown element", xmlPlist("<set/>"), "(null)"},
        {"text between elements", xmlPlist("<array>x<true/></array>"), "(null)"},
        {"text after the root", xmlPlist("<true/>") + "junk", "(null)"},
        {"a second root", xmlPlist("<true/>") + "<plist><true/></plist>", "(null)"},
        {"an element inside a string", xmlPlist("<string>a<b/>c</string>"), "(null)"},
        {"an unclosed string", xmlPlist("<string>abc"), "(null)"},
        {"an unclosed array", "<?xml version=\"1.0\"?><plist><array><true/>", "(null)"},
        {"mismatched tags", xmlPlist("<array></dict>"), "(null)"},
        {"an end tag of another name", xmlPlist("<string>a</strings>"), "(null)"},
        {"an unclosed comment", xmlPlist("<true/><!-- no end"), "(null)"},
        {"an unclosed CDATA section", xmlPlist("<string><![CDATA[abc</string>"), "(null)"},
        {"an unquoted attribute", "<?xml version=\"1.0\"?><plist version=1.0><true/></plist>", "(null)"},
        // Entities and characters.
        {"an undeclared entity", xmlPlist("<string>&nbsp;</string>"), "(null)"},
        {"an ampersand alone", xmlPlist("<string>a & b</string>"), "(null)"},
        {"an unterminated reference", xmlPlist("<string>&amp</string>"), "(null)"},
        {"a reference to U+0000", xmlPlist("<string>a&#0;b</string>"), "(null)"},
        {"a reference to a control character", xmlPlist("<string>&#1;</string>"), "(null)"},
        {"a reference to a surrogate", xmlPlist("<string>&#xD800;</string>"), "(null)"},
        {"a reference beyond U+10FFFF", xmlPlist("<string>&#x110000;</string>"), "(null)"},
        {"a reference without digits", xmlPlist("<string>&#x;</string>"), "(null)"},
        {"a reference with an upper-case X", xmlPlist("<string>&#X41;</string>"), "(null)"},
        {"a raw control character", xmlPlist("<string>a\x01" "b</string>"), "(null)"},
        {"a raw U+0000", xmlPlist(string("<string>a\0b</string>", 18)), "(null)"},
        {"a byte that is no UTF-8", xmlPlist("<string>\xff</string>"), "(null)"},
        {"an overlong UTF-8 form", xmlPlist("<string>\xc0\xaf</string>"), "(null)"},
        {"a surrogate in UTF-8", xmlPlist("<string>\xed\xa0\x80</string>"), "(null)"},
        {"a truncated UTF-8 sequence", xmlPlist("<string>\xe6\x97</string>"), "(null)"},
        {"invalid UTF-8 in a comment", xmlPlist("<true/><!-- \xff -->"), "(null)"},
    };
    for (const auto& row : rows) {
        // The length is passed explicitly because the reader has to cope with bytes that are not
        // text, zero bytes among them.
        Ref<Object> read = PropertyList::propertyListWithBytes(row.input.data(), row.input.size());
        EXPECT_EQ(canonical(read.get()), row.expected) << row.name;
    }
}

// Gives the reader the same dictionary in different clothes and checks both the contents and the
// format it reports. No hint about the format is passed in, so the bytes alone have to decide.
TEST(PropertyListTest, FormatIsDetectedFromTheBytes)
{
    Ref<Dictionary> plist = dictionary({{"a", text("b")}});
    struct Row {
        const char* name;
        // The rows made by the writer show that its output is recognized, while the handwritten
        // ones cover what it does not produce, such as blank lines before the declaration or a
        // table without braces.
        Ref<Data> data;
        PropertyListFormat expected;
    } rows[] = {
        {"XML", PropertyList::dataWithPropertyList(plist.get(), PropertyListFormat::XML), PropertyListFormat::XML},
        {"XML after a byte-order mark and blank lines",
            bytes("\xef\xbb\xbf\n\n<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b</string></dict></plist>"),
            PropertyListFormat::XML},
        {"binary", PropertyList::dataWithPropertyList(plist.get(), PropertyListFormat::Binary),
            PropertyListFormat::Binary},
        {"old-style", bytes("{ a = b; }"), PropertyListFormat::OpenStep},
        {"a .strings table", bytes("\"a\" = \"b\";"), PropertyListFormat::OpenStep},
    };
    for (const auto& row : rows) {
        PropertyListFormat format = PropertyListFormat::Binary;
        Ref<Object> read = PropertyList::propertyListWithData(row.data.get(), PropertyListMutability::Immutable, &format);
        EXPECT_EQ(canonical(read.get()), R"({"a":s:"b"})") << row.name;
        EXPECT_EQ(format, row.expected) << row.name;
    }
    // Old-style data begins with "<" too.
    PropertyListFormat format = PropertyListFormat::XML;
    // The first character alone cannot tell this from XML. Between the angle brackets stand
    // hexadecimal digits, where white space does not count, so the result is the three bytes 0f,
    // bd and 77.
    EXPECT_EQ(canonical(PropertyList::propertyListWithData(bytes("<0fbd 77>").get(),
                  PropertyListMutability::Immutable, &format).get()),
        "d:0fbd77");
    // The variable was set to XML beforehand, so this also fails when the reader leaves it
    // untouched.
    EXPECT_EQ(format, PropertyListFormat::OpenStep);
}

// ---- Files ------------------------------------------------------------------------------

TEST(PropertyListTest, DictionaryWithContentsOfFileGivesNothingButDictionaries)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    // A correct property list whose root is an array. It must be refused for the type of its root
    // alone, which separates this case from the unreadable files below.
    filetest::writeFile(directory.path("array.plist"),
        filetest::textOf(PropertyList::dataWithPropertyList(array({text("a")}).get(), PropertyListFormat::XML).get()));
    // Two control characters followed by words: neither a binary header nor XML, and no old-style
    // list either.
    filetest::writeFile(directory.path("garbage.plist"), "\x01\x02 not a property list");
    filetest::writeFile(directory.path("empty.plist"), "");
    ::mkdir(directory.path("directory.plist").c_str(), 0755);
    // The first name is never created, and the last is a directory, so opening or reading fails
    // for them; the others can be read but hold no dictionary. All have to end in the same null
    // result.
    for (const char* name : {"missing.plist", "array.plist", "garbage.plist", "empty.plist", "directory.plist"})
        EXPECT_FALSE(PropertyList::dictionaryWithContentsOfFile(directory.string(name).get())) << name;
    EXPECT_FALSE(PropertyList::dictionaryWithContentsOfFile(nullptr));
    EXPECT_FALSE(PropertyList::dictionaryWithContentsOfFile(String::empty()));

    // Written by plistlib.
    for (const char* name : {"Settings.xml.plist", "Settings.binary.plist"}) {
        // Fixtures made outside this program, one per format, which must read as the same text.
        // The stamp of 600000000 seconds is 2020-01-06 10:40:00 UTC.
        Ref<String> path = String::withUTF8(std::string(PXCORE_FIXTURES_DIR "/") + name);
        EXPECT_EQ(canonical(PropertyList::dictionaryWithContentsOfFile(path.get()).get()),
            R"({"copies":i:2,"duplex":true,"media":s:"A4","ratio":r:1.5,"stamp":t:600000000000000,)"
            R"("trays":[s:"upper",s:"lower"]})")
            << name;
    }
}

// Runs the same steps for each combination of write mode and format, always on the same path. Each
// pass therefore also replaces the file left by the pass before it, which may be in the other
// format.
TEST(PropertyListTest, WriteToFileWritesWholeFilesAtomicallyOrInPlace)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    Ref<Dictionary> first = dictionary({{"version", Number::numberWithInt(1)}});
    // Has one entry more than first and so takes more bytes in either format. It is written before
    // the shorter one to give a leftover tail a chance to show.
    Ref<Dictionary> second = dictionary({{"version", Number::numberWithInt(2)}, {"extra", text("x")}});
    for (bool atomically : {true, false}) {
        for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
            SCOPED_TRACE(formatName(format) + (atomically ? " atomically" : " in place"));
            Ref<String> path = directory.string("settings.plist");
            ASSERT_TRUE(PropertyList::writeToFile(second.get(), path.get(), format, atomically));
            // Overwriting a longer file with a shorter one leaves no tail.
            ASSERT_TRUE(PropertyList::writeToFile(first.get(), path.get(), format, atomically));
            EXPECT_EQ(canonical(PropertyList::dictionaryWithContentsOfFile(path.get()).get()), R"({"version":i:1})");
            // Compares the bytes of the file with the writer's output. Reading the file as a
            // dictionary might not reveal surplus bytes at its end, while this comparison does.
            EXPECT_EQ(filetest::readFile(directory.path("settings.plist")),
                filetest::textOf(PropertyList::dataWithPropertyList(first.get(), format).get()));
            size_t entries = 0;
            // Counts what is in the directory after both writes. Anything beyond settings.plist
            // would be a leftover of the atomic mode.
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory.path()))
                ++entries;
            EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
        }
    }
    // The parent directory does not exist. Neither mode may create it; both have to report the
    // failure.
    Ref<String> inMissingDirectory = directory.string("missing/settings.plist");
    EXPECT_FALSE(PropertyList::writeToFile(first.get(), inMissingDirectory.get(), PropertyListFormat::XML, true));
    EXPECT_FALSE(PropertyList::writeToFile(first.get(), inMissingDirectory.get(), PropertyListFormat::XML, false));
    // The null object cannot be written as a property list. The check that follows shows that the
    // failure comes before a file appears under the final name.
    EXPECT_FALSE(PropertyList::writeToFile(px::Null::null(), directory.string("null.plist").get(),
        PropertyListFormat::XML, true));
    EXPECT_FALSE(filetest::exists(directory.path("null.plist")));
    // The dictionary is fine and the path can be written, so the refusal is due to the read-only
    // format.
    EXPECT_FALSE(PropertyList::writeToFile(first.get(), directory.string("text.plist").get(),
        PropertyListFormat::OpenStep, false));
}

// Makes an atomic write fail at its last step, when the temporary file already exists, and then
// looks at what remains. Failures at an earlier point, such as a missing directory, would not
// exercise the removal of that file.
TEST(PropertyListTest, FailedAtomicWriteLeavesNothingBehind)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    // The rename over a directory that holds a file fails, whoever runs the
    // test: the temporary file must go and the directory must stay.
    ASSERT_EQ(::mkdir(directory.path("settings.plist").c_str(), 0755), 0);
    // The file makes the directory non-empty, so it cannot be replaced as an empty one might be,
    // and its text shows later that nothing inside was touched.
    filetest::writeFile(directory.path("settings.plist/inside"), "kept");
    EXPECT_FALSE(PropertyList::writeToFile(dictionary({{"a", text("b")}}).get(),
        directory.string("settings.plist").get(), PropertyListFormat::XML, true));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.push_back(entry.path().filename().string());
    // Comparing the complete list of names catches a forgotten temporary file whatever it is
    // called, and a missing directory as well.
    EXPECT_EQ(names, std::vector<std::string> {"settings.plist"});
    EXPECT_EQ(filetest::readFile(directory.path("settings.plist/inside")), "kept");
}

} // namespace
