/*
 * Passes the fields through Take and Put, which share one rule: the first failure clears m_ok for
 * good, and later fields no longer touch the file. A caller can therefore handle a whole record
 * and ask Ok once at the end. The file is borrowed: it must not be null, must outlive the object
 * and is not closed here.
 */
#pragma once
// Little-endian fields of a record read from or written to an RKFile, one
// by one. A short read gives 0 for the field and marks the record short.

#include "rigkit/byteorder.h"
#include "rigkit/file.h"

#include <cstdint>

class RKRecordReader {
public:
    explicit RKRecordReader(RKFile* file)
        : m_file(file)
    {
    }

    std::uint16_t U16()
    {
        std::uint8_t b[2] = {};
        Take(b, sizeof b);
        return RKLoadU16(b);
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32()
    {
        std::uint8_t b[4] = {};
        Take(b, sizeof b);
        return RKLoadU32(b);
    }
    void Skip(std::uint32_t count)
    {
        // Reads in pieces of up to 64 bytes, 150 going as 64, 64 and 22; a failure ends the loop,
        // however large count is.
        while (count > 0 && m_ok) {
            std::uint8_t b[64];
            const std::uint32_t n = count < sizeof b ? count : static_cast<std::uint32_t>(sizeof b);
            Take(b, n);
            count -= n;
        }
    }
    bool Ok() const { return m_ok; }

private:
    void Take(std::uint8_t* out, std::uint32_t n)
    {
        if (m_ok && m_file->Read(out, n) == n)
            return;
        // Bytes that did arrive are cleared too, so three of four bytes give 0 and not a
        // half-filled number.
        m_ok = false;
        for (std::uint32_t i = 0; i < n; ++i)
            out[i] = 0;
    }

    RKFile* m_file;
    bool m_ok = true;
};

class RKRecordWriter {
public:
    explicit RKRecordWriter(RKFile* file)
        : m_file(file)
    {
    }

    void U16(std::uint16_t v)
    {
        std::uint8_t b[2];
        RKStoreU16(b, v);
        Put(b, sizeof b);
    }
    void U32(std::uint32_t v)
    {
        std::uint8_t b[4];
        RKStoreU32(b, v);
        Put(b, sizeof b);
    }
    bool Ok() const { return m_ok; }

private:
    void Put(const std::uint8_t* b, std::uint32_t n)
    {
        if (m_ok && m_file->Write(b, n) != n)
            m_ok = false;
    }

    RKFile* m_file;
    bool m_ok = true;
};
