#pragma once

// Replaces the global allocation functions of the test program so that a test
// can make the n-th allocation from now fail (throwing new throws bad_alloc,
// nothrow new returns null).
namespace qvr::fault {

// Allocations from now on fail once `countdown` more have succeeded; -1 never.
void failAfter(long countdown);
void neverFail();
// Allocations attempted since the last failAfter/neverFail.
long attempted();

}  // namespace qvr::fault
