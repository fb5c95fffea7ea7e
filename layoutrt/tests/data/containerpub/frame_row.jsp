		<TR>
			<TD>
<vdl:fieldRef id="fieldRef_Query_orders_Id" fieldName="Id" query="Query_orders"/>
<vdl:query id="Query_lines" database="WORK">
   SELECT * FROM 'lines.db' WHERE "Order"=<%= vdlNumber(fieldRef_Query_orders_Id) %>
</vdl:query>
				<vdl:field fieldName="Line" query="Query_lines"/>
			</TD>
			<TD>
			</TD>
			<TD>
				<vdl:field fieldName="Text" query="Query_lines"/>
			</TD>
		</TR>
