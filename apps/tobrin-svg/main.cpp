// Rasterises an SVG picture to PNG as the game does, for a look at authored art:
//   tobrin-svg <in.svg> <out.png> [WIDTH [HEIGHT]]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/render/SvgRaster.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: tobrin-svg <in.svg> <out.png> [WIDTH [HEIGHT]]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tobrin-svg: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const int w = argc > 3 ? std::atoi(argv[3]) : 0;
    const int h = argc > 4 ? std::atoi(argv[4]) : 0;
    auto picture = platform::rasteriseSvg(text.str(), w, h);
    if (!picture || !picture->writePng(argv[2])) {
        std::fprintf(stderr, "tobrin-svg: %s was not written\n", argv[2]);
        return 1;
    }
    return 0;
}
