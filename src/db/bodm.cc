/*
 * Implements the connection handling and packet helpers of TBODM. Destroying a module gives back a
 * connection it owns to the pool. BindConnection passes the connection on to every registered
 * component. ProvidePacket reads either the whole result or a single page of it.
 */
#include "db/bodm.h"

#include <algorithm>

#include "base/errors.h"
#include "base/messages.h"
#include "db/query.h"
#include "packet/packet_writer.h"

namespace zoras {

TBODM::~TBODM() {
  if (owns_connection_ && connection_ != nullptr && pool_ != nullptr) {
    // The call context is cleared before release, so the next request that borrows this connection
    // does not inherit it.
    connection_->ClearCallContext();
    pool_->ReleaseConnection(*connection_);
  }
  connection_ = nullptr;
}

void TBODM::BindConnection(TDM* connection) {
  connection_ = connection;
  for (TSqlDataSet* component : components_) component->Bind(connection);
}

TDM& TBODM::RequireConnection() const {
  if (connection_ == nullptr) throw EZoras(Msg(msg::ecNoConnection, {"TBODM"}));
  return *connection_;
}

void TBODM::RemoveComponent(TSqlDataSet* component) {
  components_.erase(std::remove(components_.begin(), components_.end(), component),
                    components_.end());
}

std::string TBODM::ProvidePacket(TSqlDataSet& dataset, int packet_records, int page) {
  if (packet_records <= 0) {
    dataset.Open();
    return DataSetToPacket(dataset.DataSet(), -1);
  }
  // Only the page is read, however long the whole result.
  const int64_t skip = static_cast<int64_t>(page > 1 ? page - 1 : 0) * packet_records;
  dataset.OpenPage(packet_records, skip);
  return DataSetToPacket(dataset.DataSet(), packet_records);
}

std::string TBODM::PacketOrEmpty(TSqlDataSet& dataset) {
  return dataset.IsEmpty() ? std::string() : DataSetToPacket(dataset.DataSet(), -1);
}

}  // namespace zoras
