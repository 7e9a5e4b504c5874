// Encoder of the packed-stream format: a Huffman tree over the byte values, stored in
// front of the code bits so that the program's decoder can walk it bit by bit.
#include "packer.h"

#include <cstdint>
#include <queue>
#include <stdexcept>
#include <vector>

namespace {

struct TreeNode {
    uint32_t weight = 0;
    int symbol = -1;          // -1: inner node
    int child[2] = {-1, -1};  // indices into the build list
};

void putWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

}  // namespace

std::vector<uint8_t> packStream(const std::vector<uint8_t>& data, bool marked, int lowByte) {
    if (data.empty() || data.size() > 0xFFFF)
        throw std::invalid_argument("packStream: data must be 1 to 65,535 bytes");
    if (lowByte > 0xFF) throw std::invalid_argument("packStream: lowByte is a byte");

    uint32_t freq[256] = {};
    for (uint8_t b : data) ++freq[b];

    std::vector<TreeNode> build;
    // Min-queue on (weight, creation order): equal weights combine oldest first, so the
    // same data always gives the same stream.
    using Entry = std::pair<uint64_t, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    auto key = [&](int i) { return (uint64_t(build[i].weight) << 20) | uint64_t(i); };
    for (int s = 0; s < 256; ++s) {
        if (!freq[s]) continue;
        build.push_back(TreeNode{freq[s], s, {-1, -1}});
        queue.push({key(int(build.size()) - 1), int(build.size()) - 1});
    }
    int root;
    if (queue.size() == 1) {
        // The decoder takes at least one bit per symbol: the root is an inner node even
        // over a single leaf, reached by either bit.
        const int leaf = queue.top().second;
        build.push_back(TreeNode{build[leaf].weight, -1, {leaf, leaf}});
        root = int(build.size()) - 1;
    } else {
        while (queue.size() > 1) {
            const int a = queue.top().second;
            queue.pop();
            const int b = queue.top().second;
            queue.pop();
            build.push_back(TreeNode{build[a].weight + build[b].weight, -1, {a, b}});
            queue.push({key(int(build.size()) - 1), int(build.size()) - 1});
        }
        root = queue.top().second;
    }

    // Table order: breadth first from the root, so the root is node 0.
    std::vector<int> order{root};
    std::vector<int> index(build.size(), -1);
    index[root] = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        for (int c : build[order[i]].child) {
            if (c >= 0 && index[c] < 0) {
                index[c] = int(order.size());
                order.push_back(c);
            }
        }
    }

    // The code of every symbol: the bits on the path from the root, first bit first.
    std::vector<std::vector<uint8_t>> code(256);
    std::vector<std::pair<int, std::vector<uint8_t>>> walk{{root, {}}};
    while (!walk.empty()) {
        auto [n, path] = walk.back();
        walk.pop_back();
        if (build[n].symbol >= 0) {
            if (code[build[n].symbol].empty()) code[build[n].symbol] = path;
            continue;
        }
        for (int bit = 1; bit >= 0; --bit) {
            auto p = path;
            p.push_back(uint8_t(bit));
            walk.push_back({build[n].child[bit], p});
        }
    }

    size_t nodeCount = order.size();
    if (lowByte >= 0)
        while ((nodeCount & 0xFF) != size_t(lowByte)) ++nodeCount;
    if (nodeCount > 0x7FFF) throw std::invalid_argument("packStream: too many nodes");

    std::vector<uint8_t> out;
    putWord(out, uint16_t(nodeCount | (marked ? 0x8000 : 0)));
    for (int n : order) {
        const TreeNode& t = build[n];
        putWord(out, uint16_t(t.weight > 0xFFFF ? 0xFFFF : t.weight));
        putWord(out, t.symbol < 0 ? 0xFFFF : uint16_t(t.symbol));
        putWord(out, t.symbol < 0 ? uint16_t(index[t.child[0]] * 8) : 0);
        putWord(out, t.symbol < 0 ? uint16_t(index[t.child[1]] * 8) : 0);
    }
    // Padding nodes: leaves of weight 0 that no child field points to.
    for (size_t n = order.size(); n < nodeCount; ++n)
        for (int i = 0; i < 4; ++i) putWord(out, 0);
    putWord(out, uint16_t(data.size()));

    uint8_t current = 0;
    int bitIndex = 0;
    for (uint8_t b : data) {
        for (uint8_t bit : code[b]) {
            current |= uint8_t(bit << bitIndex);
            if (++bitIndex == 8) {
                out.push_back(current);
                current = 0;
                bitIndex = 0;
            }
        }
    }
    if (bitIndex) out.push_back(current);
    return out;
}
