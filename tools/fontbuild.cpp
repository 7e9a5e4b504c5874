// placeholder until the font builder lands
#include <cstdio>
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    FILE* f = std::fopen(argv[2], "w");
    if (!f) return 1;
    std::fputs("#include <cstdint>\nextern const uint8_t builtInFontBlock[] = {0};\n"
               "extern const uint32_t builtInFontBlockSize = 1;\n", f);
    std::fclose(f);
    return 0;
}
