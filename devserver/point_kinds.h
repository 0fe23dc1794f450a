// The three kinds of point definition as the devserver handles them: where
// each kind lives in the store, its wire forms, and how its current value is
// filled in from the value store. One set of handler templates serves all
// three kinds through these traits.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "VornProxyApi.h"
#include "devserver/current_values.h"
#include "devserver/store.h"
#include "records/record_forms.h"

namespace vorn::dev {

template <class Info>
struct PointKind;

template <>
struct PointKind<PointInfo> {
  template <class Config>  // ConfigData, const or not
  static auto& Map(Config& c) {
    return c.numeric_points;
  }
  static constexpr const WireForm* kCreate = &kPointCreateForm;
  static constexpr const WireForm* kDeleteKey = &kPointDeleteKeyForm;
  static constexpr const WireForm* kInfo = &kPointInfoReplyForm;
  static constexpr const WireForm* kList = &kPointListForm;
  static void FillValue(const StoreData& d, PointInfo& p) {
    NumericValue v;
    CurrentNumeric(d, std::string(FieldText(p.name, sizeof p.name)), &v);
    p.value = v.value;
    p.time = v.time;
    p.status = v.status;
  }
};

template <>
struct PointKind<StringPointInfo> {
  template <class Config>  // ConfigData, const or not
  static auto& Map(Config& c) {
    return c.string_points;
  }
  static constexpr const WireForm* kCreate = &kStringPointCreateForm;
  static constexpr const WireForm* kDeleteKey = &kStringPointDeleteKeyForm;
  static constexpr const WireForm* kInfo = &kStringPointInfoForm;
  static constexpr const WireForm* kList = &kStringPointInfoForm;
  static void FillValue(const StoreData& d, StringPointInfo& p) {
    StringValue v;
    CurrentString(d, std::string(FieldText(p.name, sizeof p.name)), &v);
    std::memcpy(p.value, v.value, sizeof p.value);
    p.time = v.time;
    p.status = v.status;
  }
};

template <>
struct PointKind<ImagePointInfo> {
  template <class Config>  // ConfigData, const or not
  static auto& Map(Config& c) {
    return c.image_points;
  }
  static constexpr const WireForm* kCreate = &kImagePointCreateForm;
  static constexpr const WireForm* kDeleteKey = &kImagePointDeleteKeyForm;
  static constexpr const WireForm* kInfo = &kImagePointInfoForm;
  static constexpr const WireForm* kList = &kImagePointInfoForm;
  static void FillValue(const StoreData& d, ImagePointInfo& p) {
    auto v = std::make_unique<ImageValue>();
    CurrentImage(d, std::string(FieldText(p.name, sizeof p.name)), v.get());
    std::memcpy(p.value, v->data, sizeof p.value);
    p.time = v->time;
    p.status = v->status;
  }
};

// A definition as the info and list answers carry it: with its current value.
template <class Info>
Info WithValue(const StoreData& d, const Definition<Info>& def) {
  Info info = def.info;
  PointKind<Info>::FillValue(d, info);
  return info;
}

}  // namespace vorn::dev
