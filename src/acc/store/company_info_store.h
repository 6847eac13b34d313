#pragma once
// The company information read from a connected data (the record itself: TDM::fnGetAccInfo), and
// its registry keys, which a step that reads the data just before may ask for in one go.

namespace rendo {

class TDM;

// The registry keys the company information reads, asked of the server in one statement.
void PrefetchCompanyInfoRegistry(TDM& dm);

}  // namespace rendo
