// Packs one content folder into one bundle file: tobrin-pack <content/bundle> <out-file>
#include <cstdio>
#include <string>

#include "platform/io/Bundle.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tobrin-pack <content-folder> <bundle-file>\n");
        return 2;
    }
    auto entries = platform::BundleArchive::collectFolder(argv[1]);
    std::string error;
    if (!platform::BundleArchive::write(argv[2], entries, &error)) {
        std::fprintf(stderr, "tobrin-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
