#pragma once

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// Whether the current record is an approved ("OP") or audited ("FP")
// document, which no screen may change or delete any more. The status column
// is named status in any case; its value counts after trimming, in exact case.
bool IsApprovedDocument(const kelu::data::DataSet& master);

} // namespace kelu::client
