// Handing captured text to the reporters.
#include "run/capture_budget.hpp"

#include <utility>

#include "text/append.hpp"

namespace harness {

std::shared_ptr<const CapturedOutput> share_output(KeptText& out, KeptText& err,
                                                   std::shared_ptr<CaptureBudget> budget) {
  // Counted before the texts move out and before the truncation line is added, because only kept
  // bytes were charged: with 100 bytes kept and 20 dropped, 100 go back to the budget, not 120 or
  // the length with the marker.
  const std::size_t charged = out.text.size() + err.text.size();
  CapturedOutput output;
  for (auto [kept, text] : {std::pair{&out, &output.out}, std::pair{&err, &output.err}}) {
    *text = std::exchange(kept->text, {});
    if (kept->dropped > 0) {
      *text += "\n[output truncated: ";
      append_number(*text, std::exchange(kept->dropped, 0));
      *text += " bytes not kept]\n";
    }
    text->shrink_to_fit();  // kept to the end of the run, perhaps
  }
  if (!budget) return std::make_shared<const CapturedOutput>(std::move(output));
  // The deleter holds its own reference to the budget, so the budget outlives the last holder of
  // this output.
  return {new CapturedOutput(std::move(output)), [charged, budget = std::move(budget)](const CapturedOutput* p) {
            budget->give_back(charged);
            delete p;
          }};
}

}  // namespace harness
