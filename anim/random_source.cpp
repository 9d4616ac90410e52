// The program's random source: the animation's Park-Miller generator.
#include "anim/random_source.h"

#include "anim/random.h"

namespace {

class ParkMillerSource final : public RandomSource {
 public:
  std::int32_t Range(std::int32_t low, std::int32_t high) override {
    return GlobalRandom().Range(low, high);
  }
};

}  // namespace

RandomSource& ProgramRandom() {
  static ParkMillerSource source;
  return source;
}
