// Reading and writing a 10,000-entry property list (a dictionary of mixed
// values) in XML and binary form through px::PropertyList, beside libplist's
// own parse and write of the same bytes (the layer reads both forms with
// readers of its own, straight into objects, and writes through libplist's
// tree), beside what a libplist client does with the same list (visit every
// value read; build the tree before writing), and beside Python's plistlib
// on the same files, timed once with timeit in a child process.
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/String.h>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using px::PropertyList;
using px::PropertyListFormat;

// Shared by makeSettings() and BM_Libplist_BuildAndWrite, so both lists have the same number of
// entries. The keys pad the index to five digits, enough for 9999.
constexpr int kEntries = 10000;

// Strings, integers (some negative), reals, booleans, whole-second dates,
// data, and every 50th entry a small dictionary with an array.
px::Ref<px::Dictionary> makeSettings()
{
    px::Ref<px::Dictionary> settings = px::Dictionary::mutableDictionary(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        char key[32];
        // A key is 24 characters long, so it fits the buffer with its terminator.
        std::snprintf(key, sizeof(key), "com.example.option.%05d", i);
        px::Ref<px::Object> value;
        // Tested before the remainder by 6, so indexes 49, 99 and so on up to 9999 become
        // dictionaries: 200 of them, leaving 9800 plain values.
        if (i % 50 == 49) {
            px::Ref<px::Array> trays = px::Array::arrayWithObjects({PX_STR("upper"), PX_STR("lower")});
            value = px::Dictionary::dictionaryWithEntries(
                {{PX_STR("trays"), trays.get()}, {PX_STR("count"), px::Number::numberWithInt(i).get()}});
        } else {
            switch (i % 6) {
            case 0:
                // The escapes are the UTF-8 bytes of an accented e, so these strings are not pure
                // ASCII. The letter t is no hex digit and so ends the escape before it.
                value = px::String::withFormat("value %d \xc3\xa9t\xc3\xa9", i);
                break;
            case 1:
                // Negative for about the first half of the list: index 5047 gives -32807, and the
                // next one in this case, 5053, gives 14707.
                value = px::Number::numberWithLongLong(static_cast<long long>(i) * 7919 - 40000000);
                break;
            case 2:
                value = px::Number::numberWithDouble(i * 0.25 + 0.1);
                break;
            case 3:
                // Every index here is odd, so its remainder by 4 is 1 or 3 and the values
                // alternate: 3 gives true, 9 false, 15 true.
                value = px::Boolean::withValue(i % 4 == 3);
                break;
            case 4:
                value = px::Date::dateWithTimeIntervalSinceReferenceDate(600000000.0 + i);
                break;
            default: {
                std::array<uint8_t, 16> bytes {};
                // The cast keeps the low eight bits. For index 5 the bytes start 5, 36, 67, and
                // the tenth, 284, is stored as 28.
                for (size_t b = 0; b < bytes.size(); ++b)
                    bytes[b] = static_cast<uint8_t>(i + b * 31);
                value = px::Data::withBytes(bytes.data(), bytes.size());
            }
            }
        }
        settings->setObject(value.get(), px::String::withUTF8(key).get());
    }
    return settings->copy();
}

// The list and its two serialized forms, which serve as input for the readers and as the size for
// the rates. Members are initialized in the order of declaration, so settings must stay ahead of
// the two that are written from it.
struct Fixture {
    px::Ref<px::Dictionary> settings = makeSettings();
    px::Ref<px::Data> xml = PropertyList::dataWithPropertyList(settings.get(), PropertyListFormat::XML);
    px::Ref<px::Data> binary = PropertyList::dataWithPropertyList(settings.get(), PropertyListFormat::Binary);
};

// Built once, on first use, and shared by the benchmarks. It is never deleted, so no destructor
// runs for it at exit and the references and pointers handed out stay valid.
const Fixture& fixture()
{
    static const Fixture* instance = new Fixture;
    return *instance;
}

// The data still belongs to the fixture. A format other than XML gets the binary form.
const px::Data* bytesOf(PropertyListFormat format)
{
    return format == PropertyListFormat::XML ? fixture().xml.get() : fixture().binary.get();
}

// Writing is also counted with the length of the fixture's bytes, not with that of the output just
// made. So all rates for one format share the same base and can be compared directly.
void setBytesProcessed(benchmark::State& state, PropertyListFormat format)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesOf(format)->length());
}

// ---- The layer ------------------------------------------------------------------------

void BM_PropertyList_Read(benchmark::State& state, PropertyListFormat format)
{
    const px::Data* data = bytesOf(format);
    for (auto _ : state) {
        // The objects are released at the end of each iteration, so the time includes taking them
        // down, as the libplist loops include plist_free().
        px::Ref<px::Object> plist = PropertyList::propertyListWithData(data);
        if (!plist)
            state.SkipWithError("the property list did not read");
        benchmark::DoNotOptimize(plist.get());
    }
    setBytesProcessed(state, format);
}

void BM_PropertyList_Write(benchmark::State& state, PropertyListFormat format)
{
    for (auto _ : state) {
        px::Ref<px::Data> data = PropertyList::dataWithPropertyList(fixture().settings.get(), format);
        benchmark::DoNotOptimize(data.get());
    }
    setBytesProcessed(state, format);
}

// ---- libplist on the same bytes -------------------------------------------------------

void BM_Libplist_Read(benchmark::State& state, PropertyListFormat format)
{
    const px::Data* data = bytesOf(format);
    const auto* bytes = reinterpret_cast<const char*>(data->bytes());
    // libplist takes lengths as 32-bit values.
    auto length = static_cast<uint32_t>(data->length());
    for (auto _ : state) {
        plist_t root = nullptr;
        // Calls the parser for the format directly, so no time goes into detecting it.
        if (format == PropertyListFormat::XML)
            plist_from_xml(bytes, length, &root);
        else
            plist_from_bin(bytes, length, &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
    setBytesProcessed(state, format);
}

void BM_Libplist_Write(benchmark::State& state, PropertyListFormat format)
{
    const px::Data* data = bytesOf(format);
    plist_t root = nullptr;
    // The tree is parsed once, ahead of the loop, so only the writing is timed.
    // plist_from_memory() recognizes the format by itself.
    plist_from_memory(reinterpret_cast<const char*>(data->bytes()), static_cast<uint32_t>(data->length()), &root);
    for (auto _ : state) {
        char* output = nullptr;
        uint32_t length = 0;
        if (format == PropertyListFormat::XML)
            plist_to_xml(root, &output, &length);
        else
            plist_to_bin(root, &output, &length);
        benchmark::DoNotOptimize(output);
        // The caller owns the buffer libplist returns, so each iteration has to free its own.
        std::free(output);
    }
    plist_free(root);
    setBytesProcessed(state, format);
}

// A libplist client's whole work, for scale: reading the tree and visiting
// every value (keys copied out, strings and data by pointer), and making the
// tree from values at hand before writing it.

void visitTree(plist_t node)
{
    // Calls itself for containers and reads one value for a leaf. The deepest path in this list
    // has four levels: root dictionary, entry dictionary, trays array, string.
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY: {
        for (uint32_t i = 0, count = plist_array_get_size(node); i < count; ++i)
            visitTree(plist_array_get_item(node, i));
        break;
    }
    case PLIST_DICT: {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        // The iterator has no separate end test: a null value marks the end. The key is freed
        // before that check, which is harmless at the end because free() accepts null.
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            // The key is a copy that the caller must free, while the value still belongs to the
            // tree and must not be freed.
            plist_dict_next_item(node, iterator, &key, &value);
            std::free(key);
            if (!value)
                break;
            visitTree(value);
        }
        // The iterator is a separate allocation, which plist_free() on the tree would not release.
        std::free(iterator);
        break;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        benchmark::DoNotOptimize(plist_get_string_ptr(node, &length));
        break;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        benchmark::DoNotOptimize(plist_get_data_ptr(node, &length));
        break;
    }
    // Integers, reals, booleans and dates all arrive here. The variable starts at zero because
    // libplist leaves it untouched when the node is not an integer.
    default: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        benchmark::DoNotOptimize(value);
    }
    }
}

// Parses, walks and frees the tree in each iteration. This is closer to what
// PropertyList::propertyListWithData() delivers than the bare parse, since there the values end up
// as objects.
void BM_Libplist_ReadAndVisit(benchmark::State& state, PropertyListFormat format)
{
    const px::Data* data = bytesOf(format);
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_memory(reinterpret_cast<const char*>(data->bytes()), static_cast<uint32_t>(data->length()), &root);
        visitTree(root);
        plist_free(root);
    }
    setBytesProcessed(state, format);
}

void BM_Libplist_BuildAndWrite(benchmark::State& state, PropertyListFormat format)
{
    // The same entries as makeSettings(), as C values.
    std::vector<std::string> keys;
    // Filled for every index, though only some entries are strings, so that the loop below can use
    // the entry's index directly. Making the text here keeps its formatting out of the timing.
    std::vector<std::string> strings;
    for (int i = 0; i < kEntries; ++i) {
        char key[32];
        std::snprintf(key, sizeof(key), "com.example.option.%05d", i);
        keys.emplace_back(key);
        strings.push_back("value " + std::to_string(i) + " \xc3\xa9t\xc3\xa9");
    }
    // As long as each data value in makeSettings(), so these entries take up the same space in the
    // output.
    std::array<char, 16> bytes {};
    for (auto _ : state) {
        plist_t root = plist_new_dict();
        for (int i = 0; i < kEntries; ++i) {
            plist_t value;
            // Must make the same choice by index as makeSettings(), or the two lists would no
            // longer have the same mix of types.
            if (i % 50 == 49) {
                value = plist_new_dict();
                // Appending or setting a node hands it to its container. The parts therefore need
                // no plist_free() of their own; the one on root at the end of the iteration covers
                // them.
                plist_t trays = plist_new_array();
                plist_array_append_item(trays, plist_new_string("upper"));
                plist_array_append_item(trays, plist_new_string("lower"));
                plist_dict_set_item(value, "trays", trays);
                plist_dict_set_item(value, "count", plist_new_uint(static_cast<uint64_t>(i)));
            } else {
                switch (i % 6) {
                case 0:
                    value = plist_new_string(strings[static_cast<size_t>(i)].c_str());
                    break;
                case 1:
                    value = plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(i) * 7919 - 40000000));
                    break;
                case 2:
                    value = plist_new_real(i * 0.25 + 0.1);
                    break;
                case 3:
                    value = plist_new_bool(i % 4 == 3);
                    break;
                case 4:
                    // Seconds and microseconds are separate arguments; the dates fall on whole
                    // seconds, so the second is 0.
                    value = plist_new_date(600000000 + i, 0);
                    break;
                default:
                    value = plist_new_data(bytes.data(), bytes.size());
                }
            }
            plist_dict_set_item(root, keys[static_cast<size_t>(i)].c_str(), value);
        }
        char* output = nullptr;
        uint32_t length = 0;
        if (format == PropertyListFormat::XML)
            plist_to_xml(root, &output, &length);
        else
            plist_to_bin(root, &output, &length);
        benchmark::DoNotOptimize(output);
        std::free(output);
        plist_free(root);
    }
    setBytesProcessed(state, format);
}

// ---- Python's plistlib on the same files ----------------------------------------------

struct PythonTimes {
    // Seconds per call, one field for each Python benchmark, which selects its own through a
    // member pointer. They mean something only while valid is true.
    double readXML = 0, writeXML = 0, readBinary = 0, writeBinary = 0;
    bool valid = false;
};

// Truncates, so a leftover file of the same name is replaced. Binary mode keeps the bytes as they
// are.
bool writeFile(const std::string& path, const px::Data* data)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data->bytes()), data->length());
    return stream.good();
}

// Seconds per call, the best of five runs of timeit, measured once.
const PythonTimes& pythonTimes()
{
    // The initializer runs on the first call only, so the four Python benchmarks share one child
    // process. A failure is kept too and is not tried again.
    static const PythonTimes times = [] {
        PythonTimes result;
        // The process number keeps two runs at the same time from overwriting each other's files.
        std::string base = "/tmp/pxcore-plist-bench-" + std::to_string(::getpid());
        if (!writeFile(base + ".xml", fixture().xml.get()) || !writeFile(base + ".bin", fixture().binary.get()))
            return result;
        // The script stands in single quotes for the shell, so it may use only double quotes
        // itself. The two paths follow as sys.argv[1] and sys.argv[2]. Each of the five repeats
        // times five calls, and the smallest total is divided by five: 0.5 seconds becomes 0.1 per
        // call.
        std::string command = "python3 -c '"
                              "import plistlib, sys, timeit\n"
                              "xml = open(sys.argv[1], \"rb\").read()\n"
                              "binary = open(sys.argv[2], \"rb\").read()\n"
                              "value = plistlib.loads(binary)\n"
                              "def best(f):\n"
                              "    return min(timeit.repeat(f, number=5, repeat=5)) / 5\n"
                              "print(best(lambda: plistlib.loads(xml)),"
                              " best(lambda: plistlib.dumps(value, fmt=plistlib.FMT_XML)),"
                              " best(lambda: plistlib.loads(binary)),"
                              " best(lambda: plistlib.dumps(value, fmt=plistlib.FMT_BINARY)))"
                              "' "
            + base + ".xml " + base + ".bin";
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            // The order of the fields must match the order of the script's print. Fewer than four
            // numbers, as after a failed import, leave the result invalid.
            result.valid = std::fscanf(pipe, "%lf %lf %lf %lf", &result.readXML, &result.writeXML, &result.readBinary,
                               &result.writeBinary)
                == 4;
            // pclose() stands first so that it is called even when the numbers did not parse. The
            // other way round, the short circuit would leave the pipe open and the child unreaped.
            result.valid = ::pclose(pipe) == 0 && result.valid;
        }
        std::remove((base + ".xml").c_str());
        std::remove((base + ".bin").c_str());
        return result;
    }();
    return times;
}

// Does no plistlib work in its loop; it only reports a time measured earlier. The member pointer
// picks which of the four.
void BM_Python_Plistlib(benchmark::State& state, double PythonTimes::*time, PropertyListFormat format)
{
    const PythonTimes& times = pythonTimes();
    for (auto _ : state) {
        if (!times.valid) {
            state.SkipWithError("python3 with plistlib did not run");
            break;
        }
        // Takes seconds, the unit timeit prints, and counts only because the registration asks for
        // manual time.
        state.SetIterationTime(times.*time);
    }
    setBytesProcessed(state, format);
}

// For each format: reading, then writing, each beside its libplist anchors
// and plistlib, in this order.
void registerFormat(const std::string& name, PropertyListFormat format, double PythonTimes::*pythonRead,
    double PythonTimes::*pythonWrite)
{
    using Measurement = void (*)(benchmark::State&, PropertyListFormat);
    // Appends the format to the name, as in BM_Libplist_Read/XML, and binds the format as the
    // function's extra argument.
    auto add = [&](const char* benchmarkName, Measurement measurement) {
        benchmark::RegisterBenchmark((std::string(benchmarkName) + "/" + name).c_str(), measurement, format)
            ->Unit(benchmark::kMillisecond);
    };
    // The name reads like BM_Python_Plistlib/ReadXML. One iteration is enough, since each further
    // one would report the same stored time.
    auto addPython = [&](const char* operation, double PythonTimes::*time) {
        benchmark::RegisterBenchmark(
            ("BM_Python_Plistlib/" + std::string(operation) + name).c_str(), BM_Python_Plistlib, time, format)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    add("BM_PropertyList_Read", BM_PropertyList_Read);
    add("BM_Libplist_Read", BM_Libplist_Read);
    add("BM_Libplist_ReadAndVisit", BM_Libplist_ReadAndVisit);
    addPython("Read", pythonRead);
    add("BM_PropertyList_Write", BM_PropertyList_Write);
    add("BM_Libplist_Write", BM_Libplist_Write);
    add("BM_Libplist_BuildAndWrite", BM_Libplist_BuildAndWrite);
    addPython("Write", pythonWrite);
}

// Registers eight benchmarks per format before main() runs. Neither the fixture nor Python is
// started here; both wait until a benchmark needs them.
const bool registered = [] {
    registerFormat("XML", PropertyListFormat::XML, &PythonTimes::readXML, &PythonTimes::writeXML);
    registerFormat("Binary", PropertyListFormat::Binary, &PythonTimes::readBinary, &PythonTimes::writeBinary);
    return true;
}();

} // namespace
