// Asks the GSSAPI library for the caller's initiator credentials before a GSSAPI bind, so that a
// missing or expired ticket is named as such rather than as the library's "generic failure".
#include "directory/ldap/ldap_kerberos.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

namespace quorvel {

QString kerberosTicketProblem() {
    const QString mend = QStringLiteral("obtain one with kinit, or give a bind user and password");
    OM_uint32 minor = 0;
    gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
    OM_uint32 lifetime = 0;
    gss_OID_desc mechanism = *gss_mech_krb5;
    gss_OID_set_desc mechanisms{1, &mechanism};
    const OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechanisms,
                                             GSS_C_INITIATE, &credentials, nullptr, &lifetime);
    if (credentials != GSS_C_NO_CREDENTIAL)
        gss_release_cred(&minor, &credentials);
    if (GSS_ROUTINE_ERROR(major) == GSS_S_CREDENTIALS_EXPIRED ||
        (!GSS_ERROR(major) && lifetime == 0))
        return QStringLiteral("the Kerberos ticket has expired; ") + mend;
    if (GSS_ERROR(major))
        return QStringLiteral("there is no Kerberos ticket; ") + mend;
    return {};
}

} // namespace quorvel
