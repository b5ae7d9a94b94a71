#pragma once
// The free-cash and free-goods report per customer.
namespace reports::sales {
void LAPFRCHS();
}  // namespace reports::sales
