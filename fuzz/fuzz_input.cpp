/*
 * FuzzInput hands out the fuzzer's bytes from front to back, and once they run out every read
 * gives zero or an empty array, so a harness can read a fixed layout from an input of any length.
 * failedCheck prints the failed condition with its place and aborts, which the fuzzer counts as a
 * crash.
 */
#include "fuzz_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vostrand::fuzzing {

void failedCheck(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

FuzzInput::FuzzInput(const std::uint8_t* data, std::size_t size)
    : m_data(data)
    , m_size(size)
{}

std::uint8_t FuzzInput::byte()
{
    // An exhausted input reads as zero bytes without end.
    if (m_size == 0)
        return 0;
    --m_size;
    return *m_data++;
}

std::uint16_t FuzzInput::word()
{
    const std::uint8_t high = byte();
    // The high byte is read in its own statement so the order is fixed: bytes 0x12 0x34 give
    // 0x1234.
    return static_cast<std::uint16_t>(high << 8 | byte());
}

int FuzzInput::choice(int count)
{
    // A count of zero or less gives 0 instead of dividing by zero.
    return count > 0 ? byte() % count : 0;
}

QByteArray FuzzInput::bytes(std::size_t most)
{
    // A length byte is taken first and reduced modulo most + 1, then clipped to what is left: with
    // most 8, a length byte of 20 asks for 20 % 9 = 2 bytes.
    const std::size_t length = std::min<std::size_t>(byte() % (most + 1), m_size);
    const QByteArray taken(reinterpret_cast<const char*>(m_data), static_cast<qsizetype>(length));
    m_data += length;
    m_size -= length;
    return taken;
}

QString FuzzInput::text(std::size_t most)
{
    // Latin-1 turns each byte into one character, so the text is as long as the bytes taken.
    return QString::fromLatin1(bytes(most));
}

QByteArray FuzzInput::rest()
{
    const QByteArray taken(reinterpret_cast<const char*>(m_data), static_cast<qsizetype>(m_size));
    m_data += m_size;
    m_size = 0;
    return taken;
}

} // namespace vostrand::fuzzing
