/*
 * Drives the Firebird service manager to back up, restore and validate a database file and to list
 * the databases a server has open, and counts a connected database's other attachments through the
 * monitoring tables. Each service operation attaches to the target's service manager, builds an
 * SPB_START buffer for one action and calls start. Backup, restore and validation then poll the
 * service with query until its output ends. All the service work runs inside fb::Guard with its
 * own fb::Status. CountOtherAttachments instead uses an already connected Database and its own
 * short transaction.
 */
#include <cstring>
#include <functional>

#include "db/fb_common.h"

namespace rendo::db {

using namespace Firebird;

namespace {

// A service manager attachment of the target, detached (or released after a failure) on scope exit.
fb::OwnedService AttachServiceManager(fb::Status& st, const ServiceTarget& target) {
    // The user name is sent only when set. The password is sent only together with a host, so a
    // local attach carries no password.
    fb::Xpb spb(st, IXpbBuilder::SPB_ATTACH);
    if (!target.user.empty()) spb->insertString(st.get(), isc_spb_user_name, target.user.c_str());
    if (!target.host.empty() && !target.password.empty())
        spb->insertString(st.get(), isc_spb_password, target.password.c_str());
    // As for databases: never fall back to a server on localhost.
    spb->insertString(st.get(), isc_spb_config,
                      target.host.empty() ? "Providers=Engine12" : fb::kServerConnectionConfig);
    // For host "db1" the name is "db1:service_mgr". Without a host it is the bare "service_mgr".
    const std::string name = target.host.empty() ? "service_mgr" : target.host + ":service_mgr";
    const fb::OwnedProvider prov(fb::Master()->getDispatcher());
    return fb::OwnedService(prov->attachServiceManager(st.get(), name.c_str(), spb.Length(), spb.Buffer()));
}

// Decodes an n-byte little-endian length from a service reply with isc_portable_integer. The bytes
// 0x10 0x00 give 16.
unsigned Portable(const unsigned char* p, short n) {
    return static_cast<unsigned>(isc_portable_integer(p, n));
}

// Hands each line of the service's verbose output to `onLine` until the service has finished.
void ForEachServiceLine(fb::Status& st, IService* svc, const std::function<void(std::string)>& onLine) {
    // Each reply is a run of items: the isc_info_svc_line tag, a 2-byte length and that many bytes
    // of text, up to isc_info_end.
    const unsigned char items[] = {isc_info_svc_line};
    std::vector<unsigned char> buf(16384);  // the length travels as 16 bits
    for (bool more = true; more;) {
        // Zeroing first means bytes the reply did not write are read as no valid tag. Parsing
        // therefore stops there instead of reading text left from the previous round.
        std::fill(buf.begin(), buf.end(), 0);
        svc->query(st.get(), 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()), buf.data());
        // Polling goes on only while a reply holds at least one non-empty line. A zero-length line
        // ends it.
        more = false;
        const unsigned char* p = buf.data();
        const unsigned char* end = buf.data() + buf.size();
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            // Any other tag, or a length field cut off by the buffer end, stops parsing this
            // reply.
            if (tag != isc_info_svc_line || p + 2 > end) break;
            const unsigned n = Portable(p, 2);
            p += 2;
            // A text running past the buffer also stops parsing.
            if (n == 0 || p + n > end) break;
            onLine(std::string(reinterpret_cast<const char*>(p), n));
            p += n;
            more = true;
        }
    }
}

// Reads the service's verbose output until it has finished; a line that reports an error
// (gbak prints "ERROR:") makes it a failure.
void WaitForService(fb::Status& st, IService* svc) {
    std::string failure;
    // Every line is read before failing, so the whole output is drained. Every line containing
    // "ERROR" is kept, each followed by a newline.
    ForEachServiceLine(st, svc, [&](std::string line) {
        if (line.find("ERROR") != std::string::npos) failure += line + "\n";
    });
    // Both codes are 0 because the failure comes from output text, not a status vector.
    if (!failure.empty()) throw DbError(0, 0, failure);
}

}  // namespace

void BackupDatabase(const ServiceTarget& target, const std::string& databasePath, const std::string& backupFile) {
    fb::Guard([&] {
        fb::Status st;
        const fb::OwnedService svc = AttachServiceManager(st, target);
        fb::Xpb start(st, IXpbBuilder::SPB_START);
        start->insertTag(st.get(), isc_action_svc_backup);
        start->insertString(st.get(), isc_spb_dbname, databasePath.c_str());
        start->insertString(st.get(), isc_spb_bkp_file, backupFile.c_str());
        // Verbose output is needed because WaitForService learns of progress and errors only from
        // the lines.
        start->insertTag(st.get(), isc_spb_verbose);
        // start only launches the backup. It has finished once WaitForService returns.
        svc->start(st.get(), start.Length(), start.Buffer());
        WaitForService(st, svc.get());
    });
}

void RestoreDatabase(const ServiceTarget& target, const std::string& backupFile, const std::string& databasePath) {
    fb::Guard([&] {
        fb::Status st;
        const fb::OwnedService svc = AttachServiceManager(st, target);
        fb::Xpb start(st, IXpbBuilder::SPB_START);
        start->insertTag(st.get(), isc_action_svc_restore);
        start->insertString(st.get(), isc_spb_bkp_file, backupFile.c_str());
        start->insertString(st.get(), isc_spb_dbname, databasePath.c_str());
        // isc_spb_res_replace lets the restore overwrite an existing file at databasePath.
        start->insertInt(st.get(), isc_spb_options, isc_spb_res_replace);
        start->insertTag(st.get(), isc_spb_verbose);
        svc->start(st.get(), start.Length(), start.Buffer());
        WaitForService(st, svc.get());
    });
}

ValidationResult ValidateDatabase(const ServiceTarget& target, const std::string& databasePath) {
    ValidationResult result;
    fb::Guard([&] {
        fb::Status st;
        const fb::OwnedService svc = AttachServiceManager(st, target);
        fb::Xpb start(st, IXpbBuilder::SPB_START);
        start->insertTag(st.get(), isc_action_svc_repair);
        start->insertString(st.get(), isc_spb_dbname, databasePath.c_str());
        // check_db keeps it read-only: without it the repair action frees orphan pages.
        start->insertInt(st.get(), isc_spb_options,
                         isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_ignore_checksum |
                             isc_spb_rpr_check_db);
        try {
            // Only start is guarded here. A failure while reading the lines still leaves this
            // function through fb::Guard.
            svc->start(st.get(), start.Length(), start.Buffer());
        } catch (const FbException& e) {
            // The verdict on a damaged file arrives here, not as output lines.
            result.intact = false;
            // On this path result.lines stays empty and the error carries the verdict.
            result.error = fb::ToDbError(e);
            return;
        }
        // Every output line is kept. Any line at all counts as a finding, so an intact database
        // gives no lines.
        ForEachServiceLine(st, svc.get(), [&](std::string line) { result.lines.push_back(std::move(line)); });
        if (!result.lines.empty()) result.intact = false;
    });
    return result;
}

std::vector<std::string> AttachedDatabases(const ServiceTarget& target) {
    std::vector<std::string> paths;
    fb::Guard([&] {
        fb::Status st;
        const fb::OwnedService svc = AttachServiceManager(st, target);
        // Asks for the server's database summary: counts of attachments and databases, then one
        // entry per open database path.
        const unsigned char items[] = {isc_info_svc_svr_db_info};
        std::vector<unsigned char> buf(32000);  // the length travels as 16 bits
        svc->query(st.get(), 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()), buf.data());
        const unsigned char* p = buf.data();
        const unsigned char* end = buf.data() + buf.size();
        // A reply that does not begin with the requested item gives an empty list.
        if (*p++ != isc_info_svc_svr_db_info) return;
        while (p < end && *p != isc_info_flag_end) {
            const unsigned char tag = *p++;
            if (tag == isc_spb_num_att || tag == isc_spb_num_db) {
                // Both counts are 4-byte values and are skipped.
                p += 4;
            } else if (tag == isc_spb_dbname && p + 2 <= end) {
                // A name is a 2-byte length and then its text: for length 12 the next 12 bytes are
                // the path.
                const unsigned n = Portable(p, 2);
                if (p + 2 + n > end) break;
                paths.emplace_back(reinterpret_cast<const char*>(p) + 2, n);
                p += 2 + n;
            } else {
                // An unknown tag ends parsing, and the paths read so far are returned.
                break;
            }
        }
    });
    return paths;
}

OtherAttachments CountOtherAttachments(Database& db) {
    Transaction tr(db);
    tr.Params.Clear();
    // Read-only, read committed and nowait: the query needs no snapshot and never waits on locks.
    for (const char* w : {"read", "read_committed", "rec_version", "nowait"}) tr.Params.Add(w);
    Query q(db, tr);
    q.SQL.Add("SELECT (SELECT COUNT(*) FROM MON$ATTACHMENTS A");
    // MON$SYSTEM_FLAG=0 leaves out the engine's system attachments, and the first condition leaves
    // out this connection.
    q.SQL.Add(" WHERE A.MON$ATTACHMENT_ID<>CURRENT_CONNECTION AND A.MON$SYSTEM_FLAG=0) AS OTHERS,");
    // EVERY_USER is 1 for SYSDBA, the RDB$ADMIN role or the database owner. These are the users
    // whose MON$ATTACHMENTS view shows every user's attachments, so OTHERS is complete only then.
    q.SQL.Add("IIF(CURRENT_USER='SYSDBA' OR CURRENT_ROLE='RDB$ADMIN' OR CURRENT_USER=");
    // TRIM is needed because RDB$OWNER_NAME is a blank-padded CHAR field.
    q.SQL.Add(" (SELECT TRIM(R.RDB$OWNER_NAME) FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME='RDB$DATABASE'),1,0)");
    q.SQL.Add(" AS EVERY_USER FROM RDB$DATABASE");
    tr.StartTransaction();
    q.Open();
    OtherAttachments result;
    result.count = q.FieldByName("OTHERS").AsInt64();
    result.everyUser = q.FieldByName("EVERY_USER").AsInteger() != 0;
    q.Close();
    // The commit ends the transaction and with it the monitoring snapshot it read.
    tr.Commit();
    return result;
}

}  // namespace rendo::db
