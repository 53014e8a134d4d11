-- Work of the same kind as the gSOAP echo server's: a logged-in clerk's GetObvestilo. The
-- server parses the whole envelope, checks the session @SID@ (that bench/front_door.sh
-- puts in after logging in) on the database, reads the notice from OBVESTILA and writes
-- the answer.
wrk.method = "POST"
wrk.headers["Connection"] = "keep-alive"
wrk.headers["Content-Type"] = "text/xml; charset=utf-8"
wrk.headers["SOAPAction"] = "\"urn:UZORPoslovalnicaIntf-IZORPoslovalnica#GetObvestilo\""
wrk.body = [[<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/"><SOAP-ENV:Header><NS1:TCookieSOAPHeader xmlns:NS1="urn:UCookieSOAPHeader" SOAP-ENV:mustUnderstand="0"><Cookie xsi:type="xsd:string">SID=@SID@
USR=ana</Cookie></NS1:TCookieSOAPHeader></SOAP-ENV:Header><SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><NS2:GetObvestilo xmlns:NS2="urn:UZORPoslovalnicaIntf-IZORPoslovalnica"><ASif xsi:type="xsd:string">PRITOZBE</ASif></NS2:GetObvestilo></SOAP-ENV:Body></SOAP-ENV:Envelope>]]
