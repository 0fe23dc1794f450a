// The answer to a request of a name and two selectors, for the requests that
// list the points under a name: by prefix (the points under a history) or by
// instance (an instance's points).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devserver/config_wire.h"
#include "devserver/handler_table.h"
#include "devserver/point_kinds.h"
#include "devserver/status.h"

namespace vorn::dev {

// The points of kind Info whose names `matches` the name asked for, in name
// order: the first selector skips that many, the second limits how many are
// sent (0: no limit).
template <class Info, class Matches>
void SendSelectedPoints(Store& store, const Request& req, Reply& reply, Matches matches) {
  NameAndTwo asked;  // the name, how many to skip, how many at the most
  if (!ReadNameAndTwo(req, &asked)) return reply.Fail(kStatusBadRequest);
  const uint32_t skip = asked.first;
  const uint32_t limit = asked.second;
  std::vector<Info> chosen;
  store.Locked([&](StoreData& d) {
    uint32_t seen = 0;
    for (const auto& [name, def] : PointKind<Info>::Map(d.config)) {
      if (!matches(name, asked.name) || seen++ < skip) continue;
      if (limit != 0 && chosen.size() >= limit) break;
      chosen.push_back(WithValue(d, def));
    }
  });
  for (const Info& p : chosen) AddRecord(reply, *PointKind<Info>::kList, &p);
}

}  // namespace vorn::dev
