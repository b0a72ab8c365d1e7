// Replays a fuzz target's seed corpus without libFuzzer: links with one
// fuzz_*.cpp, hands every file of the corpus directory to its
// LLVMFuzzerTestOneInput once, in name order, so that the ordinary build
// compiles each harness and the ordinary suite runs its seeds. A harness
// that finds a fault traps, which ends this program with a signal.
//
// Usage: replay_fuzz_NAME CORPUS_DIR
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional in a harness, as with libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool read_whole(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        printf("usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    } else {
        printf("replay: cannot open the corpus %s\n", dir.c_str());
        return 1;
    }
    // A corpus that went missing must not pass as an empty one.
    if (names.empty()) {
        printf("replay: the corpus %s is empty\n", dir.c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());

    // Harnesses may send stdout to /dev/null in their set-up to keep
    // libFuzzer's log small; the report keeps a copy of the real one.
    fflush(stdout);
    FILE* report = fdopen(dup(fileno(stdout)), "w");
    if (!report) report = stdout;
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    std::vector<uint8_t> bytes;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        if (!read_whole(path, &bytes)) {
            fprintf(report, "replay: cannot read %s\n", path.c_str());
            fprintf(report, "0 passed, 1 failed\n");
            return 1;
        }
        fprintf(report, "replay: %s (%zu bytes)\n", name.c_str(), bytes.size());
        fflush(report);
        // libFuzzer never passes a null pointer, not even for an empty input.
        static const uint8_t empty = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
    }
    fprintf(report, "replay: %zu inputs of %s\n", names.size(), dir.c_str());
    fprintf(report, "%zu passed, 0 failed\n", names.size());
    fflush(report);
    return 0;
}
