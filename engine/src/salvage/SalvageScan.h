// The salvage scan: finds every facet record that survived intact in a damaged
// file, whatever its stored normal, and accepts none that was never in it.
// The evidence rules are numbered in README.md in this folder.
#pragma once

#include "Communicator.h"
#include "FileEx.h"
#include "STLFile5.h"

#include <cstdint>

namespace kalvo {

// Reads the source (several times), writes every record it keeps to the
// target in the source's order; returns how many it wrote.
std::uint32_t RunSalvageScan(CFileEx& source, CTargetWriter& target, CCommunicator& communicator);

// Where the layout is intact, the scan tests the file's grid first and every
// offset only where the grid is broken (on by default). Off, it tests every
// offset as in any other file: the tests compare what the two keep.
void UseSalvageGridLane(bool on);

// Where the layout is intact, the scan first tests whether every slot of the
// file's grid holds a record, writing them as it goes, and runs no pass where
// they all do (on by default). Off, the passes always run: the tests compare
// what the two write.
void UseSalvageWholeGrid(bool on);

// Hooks for the tests of the bookkeeping that grows with the records of a
// source (its stretches, run weights and doubts): beyond a budget of items per
// list it goes to an unlinked temporary file.
struct SalvageSpillUse {
    std::size_t mostHeld = 0;      // the most items one list held in memory at once
    bool spilled = false;          // some went to a temporary file
    std::size_t mostDisputed = 0;  // the most disputed pieces waiting for their claims at once
};
// Items one list holds in memory before the older ones go to a file (0: the
// default).
void SetSalvageSpillBudgetForTests(std::size_t items);
// Makes the temporary files fail: none can be made, or every write or read
// after a file's first write fails.
enum class SalvageSpillFailure { None, Create, Write, Read };
void FailSalvageSpillForTests(SalvageSpillFailure failure);
// What the lists held since the last call; counting starts anew.
SalvageSpillUse TakeSalvageSpillUseForTests();

// What one offset of the source looks like as a facet record.
struct SalvageCandidate {
    std::uint64_t position = UINT64_MAX;
    // (Set with position before the local tests) where nothing was inserted
    // or removed, so that the source's offsets are those its sectors had:
    // where the zeros that end the data begin (rule 1); 0 elsewhere.
    std::uint64_t sectorsUpTo = 0;
    bool plausible = false;  // may be a record (local tests)
    bool zeroNormal = false;
    bool needsZeroStyle = false;     // a zero normal right after a long zero run
    bool needsFileWay = false;       // another normal whose first bytes continue a long zero run
    bool needsLastVertex = false;    // its last bytes continue a long zero run into its last vertex
    bool needsFirstVertex = false;   // its first bytes continue a long zero run into its first vertex
    bool shortZeroEnd = false;       // (with needsLastVertex) those zeros end the data within a record's length
    bool lastZOnly = false;          // (with needsLastVertex) of its last vertex, those zeros hold z alone
    bool lastOnAxis = false;         // (with lastZOnly) kept: its exact axis normal fixes that z (rule 1)
    bool prefixZeroed = false;       // its first bytes continue a long zero run
    std::uint8_t zeroedHead = 0;     // (with prefixZeroed) how many of its first bytes zeroing may have written
    bool attributeZeroed = false;    // its last byte or two (its attribute's) continue into a long zero run
    bool direction = false;          // unit normal along (or against) the vertices' normal
    bool strayComponent = false;     // (with direction) not zero where the vertices' normal is exactly zero
    bool exact = false;              // normal bit for bit the vertices' unit normal, or its negation, some way
    bool exactButZeroSigns = false;  // (or exact) the same but for the signs of zero components
    bool axisFacet = false;          // its vertices share a coordinate: every way gives their normal along that axis
    std::uint8_t exactWays = 0;      // (bit i: computed the i-th way; see ExactWays)
    bool zeroedComputed = false;     // (with needsFileWay) every way giving its normal's other bytes gives its zeros
    bool zeroedComputedButSigns = false;  // (or zeroedComputed) the same, each way's zeros taken as +0
    // (a normal with a zero component) exact, and zeroedComputed, with the edges taken from the other vertices to v1
    bool exactFromOthers = false, zeroedComputedFromOthers = false;
    bool crlf = false;             // holds a CR LF byte pair
    bool crAtEnd = false;          // ends in CR and an LF follows
    bool zerosBefore = false;      // a long zero run ends less than 50 bytes before it
    bool zerosAfter = false;       // a long zero run starts less than 50 bytes after it, and missed it
    bool detailed = false;         // proper, exact, exactWays and strictPasses are known
    bool proper = false;           // three different vertices that make a normal
    bool strictPasses = false;     // the strict test at the default precision keeps it
    float angle = -1.0f;           // radians between the stored normal's line and the vertices' normal; -1: none
    float unitOff = -1.0f;         // how far the stored normal's length is from 1; -1: a zero normal
    bool against = false;          // (with an angle) the stored normal points against the vertices' normal
    std::uint8_t edges = 0;        // distinct edges between different vertices
    std::uint8_t evidence = 0;     // bit i: edge i may count as evidence (no end at the origin)
    std::uint8_t shared = 0;       // of those, carried by some other candidate too (at most 2 of 3 are counted)
    std::uint8_t sharedEdges = 0;  // (with needsLastVertex, needsFirstVertex) bit i: edge i is one of them
    std::uint64_t edgeKeys[3] = {};
    std::uint8_t vertexCount = 0;  // (counting pass) distinct vertices off the origin, and their keys
    std::uint64_t vertexKeys[3] = {};
    unsigned char bytes[CSTLFile5::kRecordSize] = {};
    // (Deciding pass, where the layout is not intact) the 38 bytes before it
    // and the 49 after it, where the source has them: they may show its grid
    // going on across a break (rules 5 e, 5 i, 6 c).
    bool haveBefore = false;
    std::uint8_t afterBytes = 0;  // of after, those the source has
    bool dataEndsAfter = false;   // (the same) the data ends less than 50 bytes after it
    unsigned char before[38] = {}, after[49] = {};
    std::uint16_t Attribute() const { return static_cast<std::uint16_t>(bytes[48] | (bytes[49] << 8)); }
};

// Local tests of the record at bytes[0..50). behind: how many bytes before it
// may be read; after/afterSize: the bytes that follow it; atEnd: the data ends
// after those bytes; out.position and out.sectorsUpTo: where it lies and
// where zero runs may be whole sectors', if known. Without full, only plausibility and edges (the census);
// without normal, the normal's details wait for DescribeNormal.
void EvaluateCandidate(const unsigned char* bytes, std::size_t behind, const unsigned char* after,
                       std::size_t afterSize, bool atEnd, SalvageCandidate& out, bool full = true, bool normal = true);

// Bit i set: the offset i of at[0..n) (n <= 64) may hold a record by its normal
// (exactly zero, or of about unit length) and its vertices (not all at the
// origin). at must have n + 49 bytes. Never clears a bit the full test of
// EvaluateCandidate would keep.
std::uint64_t RecordPrefilter(const unsigned char* at, unsigned n);
// The same, one offset at a time (what the vector versions must answer).
std::uint64_t RecordPrefilterPortable(const unsigned char* at, unsigned n);

}  // namespace kalvo
