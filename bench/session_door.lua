-- A session-checked call refused by the operation (the confirmation differs), with the
-- session @SID@ that bench/session_door.sh puts in after logging in.
wrk.method = "POST"
wrk.headers["Connection"] = "keep-alive"
wrk.headers["Content-Type"] = "text/xml; charset=utf-8"
wrk.headers["SOAPAction"] = "\"urn:UZORPoslovalnicaIntf-IZORPoslovalnica#ChangePassword\""
wrk.body = [[<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Header><NS1:TCookieSOAPHeader xmlns:NS1="urn:UCookieSOAPHeader"><Cookie>SID=@SID@
USR=ana</Cookie></NS1:TCookieSOAPHeader></SOAP-ENV:Header><SOAP-ENV:Body><NS2:ChangePassword xmlns:NS2="urn:UZORPoslovalnicaIntf-IZORPoslovalnica"><ANewPassword>Novo2026!</ANewPassword><AConfirmPassword>Novo2026?</AConfirmPassword></NS2:ChangePassword></SOAP-ENV:Body></SOAP-ENV:Envelope>]]
