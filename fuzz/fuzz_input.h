#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

// A property of the parser that the input broke: says which and where, then aborts, so that
// the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : vostrand::fuzzing::failedCheck(#condition, __FILE__, __LINE__))

namespace vostrand::fuzzing {

[[noreturn]] void failedCheck(const char* condition, const char* file, int line);

// The fuzzer's input taken off from the front: choices and short fields first, the bytes to
// parse last. Once it is used up every read gives zeros or nothing, so that any input, the
// empty one too, runs the whole target.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size);

    bool isEmpty() const { return m_size == 0; }

    std::uint8_t byte();
    std::uint16_t word(); // high byte first
    bool flag() { return (byte() & 1) != 0; }
    // A number 0 .. count − 1; 0 when `count` is 0.
    int choice(int count);

    // Up to `most` bytes, the length taken from one byte in front.
    QByteArray bytes(std::size_t most);
    // The same bytes as Latin-1 text.
    QString text(std::size_t most);
    // Everything not taken yet.
    QByteArray rest();

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace vostrand::fuzzing
