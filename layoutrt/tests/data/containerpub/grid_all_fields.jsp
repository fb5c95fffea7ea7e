<vdl:fieldRef id="fieldRef_Query_orders_Id" fieldName="Id" query="Query_orders"/>
<vdl:query id="Query_lines_1" database="WORK">
	SELECT  * 
	FROM "lines.db"
	WHERE "Order"=<%= vdlNumber(fieldRef_Query_orders_Id) %>
</vdl:query>
		<vdl:multiRecord query="Query_lines_1" columns="2" layout="fillDown"/>
