#pragma once
// The free-cash and free-goods report per customer.
namespace documents {
void LAPFRCHS();
}  // namespace documents
