// Writes the scene fuzzer's deep-nesting seeds: every construct that once hid an end tag from
// the nesting check (quoted values in a declaration, a CDATA header in the wrong case, entities
// and UTF-8 lead bytes that swallow markup), each just below, at and above the depth limit and
// far past it, with plain nesting beside them. Mutations of these reach the limit from all sides.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene_fuzz_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string scene = "<Scene><SceneObjects><Node><Type val=\"Model\"/><Name val=\"n\"/></Node></SceneObjects>";
    struct Shape {
        const char* name;
        std::string head, level, tail;
    } shapes[] = {
        {"plain", scene, "<a>", "</Scene>"},
        {"declaration", scene, "<a><?xml version=\"></a>\"?>", "</Scene>"},
        {"cdata-case", scene + "<![cdata[>", "<a>", "</Scene>"},
        {"hex-entity", scene, "<a>&#x</a>x1;", "</Scene>"},
        {"decimal-entity", scene, "<a>&#</a>#1;", "</Scene>"},
        {"utf8-lead", utf8 + scene, "<a>\xE0</a>", "</Scene>"},
    };
    bool ok = true;
    for (const Shape& s : shapes) {
        // 40,000 levels stay within the fuzzer's 1 MB inputs.
        for (int depth : {200, 255, 256, 257, 300, 40000}) {
            std::string text = s.head + Repeat(s.level, depth) + s.tail;
            std::ofstream out(dir / (std::string(s.name) + "-" + std::to_string(depth) + ".xml"), std::ios::binary);
            out << text;
            ok = ok && out.good();
        }
    }
    return ok ? 0 : 1;
}
